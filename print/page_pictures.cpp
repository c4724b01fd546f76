// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/page_pictures.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "picture/jpeg_as_is.h"

namespace tovalin::print {

namespace {

constexpr double kUnitsPerInch = 254;  // tenths of a millimetre

int at_embed_ppi(std::int32_t units) { return static_cast<int>(std::lround(units * kEmbedPpi / kUnitsPerInch)); }

// libdeflate's level 6 packs a photo's samples as tightly as zlib's default
// does, in about a third of the time; the higher levels gain a few percent
// for several times the time, which a print waits for.
constexpr int kDeflateLevel = 6;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// 8-bit samples, `components` per pixel, in a zlib stream; empty when
// memory runs out.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& samples) {
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) return {};
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), samples.size()));
    const std::size_t n =
        libdeflate_zlib_compress(compressor.get(), samples.data(), samples.size(), out.data(), out.size());
    out.resize(n);
    out.shrink_to_fit();
    return out;
}

bool is_grey(const picture::Bitmap& b) {
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* p = b.row(y);
        for (int x = 0; x < b.width; ++x, p += 4)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

// The opaque bitmap's samples in the document's order: R, G, B, or one
// grey sample per pixel.
std::vector<std::uint8_t> samples_of(const picture::Bitmap& b, int components) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) *
                                  static_cast<std::size_t>(components));
    std::uint8_t* o = out.data();
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* p = b.row(y);
        if (components == 1) {
            for (int x = 0; x < b.width; ++x, p += 4) *o++ = p[0];
        } else {
            for (int x = 0; x < b.width; ++x, p += 4) {
                *o++ = p[2];
                *o++ = p[1];
                *o++ = p[0];
            }
        }
    }
    return out;
}

std::optional<PictureInPage> decoded(const PagePicture& page_picture, picture::Scaling scaling) {
    picture::DecodeOptions options;
    options.target = embed_target(page_picture.rect);
    auto image = picture::decode(page_picture.file, options);
    if (!image || image->pixels.empty()) return std::nullopt;
    picture::Bitmap bitmap = std::move(image->pixels);
    picture::flatten(bitmap, {255, 255, 255});
    const picture::Size size = embedded_size({bitmap.width, bitmap.height}, page_picture.rect);
    if (size.width != bitmap.width || size.height != bitmap.height) {
        // Reduced, never enlarged: a small picture is scaled by the page.
        auto reduced = picture::resample(bitmap, size, scaling);
        if (!reduced) return std::nullopt;
        bitmap = std::move(*reduced);
    }
    PictureInPage out;
    out.rect = page_picture.rect;
    out.filter = StreamFilter::Flate;
    out.stored = {bitmap.width, bitmap.height};
    out.components = is_grey(bitmap) ? 1 : 3;
    std::vector<std::uint8_t> samples = samples_of(bitmap, out.components);
    bitmap = {};
    out.data = deflated(samples);
    if (out.data.empty()) return std::nullopt;
    return out;
}

}  // namespace

picture::Size embed_target(PageRect r) { return {at_embed_ppi(r.w), at_embed_ppi(r.h)}; }

picture::Size embedded_size(picture::Size natural, PageRect r) {
    const picture::Size t = embed_target(r);
    return {std::min(natural.width, t.width), std::min(natural.height, t.height)};
}

std::optional<PictureInPage> picture_in_page(PagePicture page_picture, picture::Scaling scaling) {
    if (const auto as_is = picture::jpeg_as_is(page_picture.file)) {
        PictureInPage out;
        out.rect = page_picture.rect;
        out.filter = StreamFilter::Dct;
        out.data = std::move(page_picture.file);
        out.stored = as_is->stored;
        out.components = as_is->components;
        out.inverted = as_is->inverted;
        out.orientation = as_is->orientation;
        return out;
    }
    return decoded(page_picture, scaling);
}

std::vector<std::optional<PictureInPage>> pictures_in_page(std::vector<PagePicture> pictures,
                                                           picture::Scaling scaling, const std::atomic<bool>& stop) {
    std::vector<std::optional<PictureInPage>> made(pictures.size());
    std::atomic<std::size_t> next{0};
    // Each thread takes the next picture not yet begun; each picture is
    // written by the one thread that took it.
    const auto work = [&] {
        for (std::size_t i; !stop.load() && (i = next.fetch_add(1)) < pictures.size();) {
            try {
                made[i] = picture_in_page(std::move(pictures[i]), scaling);
            } catch (const std::bad_alloc&) {
                // Nothing is printed in its rectangle, as for a picture
                // that cannot be decoded.
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(cores, pictures.size()); ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads take the same pictures
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    return made;
}

}  // namespace tovalin::print
