// SPDX-License-Identifier: GPL-3.0-or-later
// What every fuzz target does with its input: decode it whole and for a
// small target, under limits tight enough that one input cannot take the
// fuzzer's memory, and check what a successful decode promises.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "picture/animation.h"
#include "picture/draw.h"
#include "picture/picture.h"

namespace tovalin::fuzz {

inline picture::Limits fuzz_limits() {
    picture::Limits limits;
    // 512 x 512: a garbage file that claims a large picture still decodes in
    // full, so a larger bound spends the fuzzer's time inside the libraries.
    limits.max_pixels = 1u << 18;
    limits.max_total_bytes = 16u << 20;
    limits.max_working_bytes = 256u << 20;
    return limits;
}

inline void check(const picture::Result<picture::Image>& r) {
    if (!r) return;
    const picture::Bitmap& p = r->pixels;
    if (p.width <= 0 || p.height <= 0 ||
        p.bgra.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        std::abort();
}

// An animation played through once and round to its first frame again,
// each step drawn at a small size as a picture box draws it.
inline void play(picture::Bytes bytes) {
    auto animation = picture::Animation::open(bytes, fuzz_limits());
    if (!animation) return;
    const picture::Size screen = animation->screen();
    if (animation->frame_count() < 2 || animation->canvas().bgra.size() !=
                                            static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height) * 4)
        std::abort();
    const picture::Size drawn{std::min(screen.width, 7), std::min(screen.height, 5)};
    picture::Rescaler rescaler(screen, drawn, picture::Scaling::Smooth, {128, 160, 128});
    std::vector<std::uint8_t> out(static_cast<std::size_t>(drawn.width) * static_cast<std::size_t>(drawn.height) * 4);
    for (std::size_t i = 0; i < animation->frame_count(); ++i) {
        if (!animation->advance()) return;
        const picture::Rect r = rescaler.reach(animation->changed());
        if (r.x < 0 || r.y < 0 || r.x + r.w > drawn.width || r.y + r.h > drawn.height) std::abort();
        rescaler.draw(animation->canvas(), r, out.data(), static_cast<std::size_t>(drawn.width) * 4);
    }
    if (animation->frame() != 0) std::abort();
}

template <class Decoder>
int exercise(Decoder decoder, const std::uint8_t* data, std::size_t size) {
    const picture::Bytes bytes(data, size);
    picture::DecodeOptions options;
    options.limits = fuzz_limits();
    check(decoder(bytes, options));
    // Small enough that every reduction applies (a JPEG decodes at 1/8).
    options.target = picture::Size{3, 2};
    check(decoder(bytes, options));
    return 0;
}

}  // namespace tovalin::fuzz
