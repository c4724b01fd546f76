// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/page_pictures.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "picture/jpeg_as_is.h"

namespace tovalin::print {

namespace {

// A photo's samples, each row predicted from the one above and the pixel
// to its left (PNG's Average filter), pack to about 60 % of what they do
// unpredicted, and the fastest of libdeflate's levels then packs them
// within 4 % of its default, in a fifth of the time: a 2.6-megapixel card
// in 50 ms rather than 130 ms with the default and no prediction.
constexpr int kDeflateLevel = 1;
constexpr std::uint8_t kAverageFilter = 3;

struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// A zlib stream of `data`; empty when memory runs out.
std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& data) {
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor) return {};
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const std::size_t n = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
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

// One row of the opaque bitmap in the document's order: R, G, B, or one
// grey sample per pixel.
void samples_of_row(const std::uint8_t* p, int width, int components, std::uint8_t* out) {
    if (components == 1) {
        for (int x = 0; x < width; ++x, p += 4) *out++ = p[0];
        return;
    }
    for (int x = 0; x < width; ++x, p += 4) {
        *out++ = p[2];
        *out++ = p[1];
        *out++ = p[0];
    }
}

// The samples as the document's PNG predictor reads them: each row its
// filter byte, then each sample less the mean of the one a pixel to its
// left and the one above (zero beyond the picture's edge).
std::vector<std::uint8_t> predicted_samples(const picture::Bitmap& b, int components) {
    const std::size_t row = static_cast<std::size_t>(b.width) * static_cast<std::size_t>(components);
    std::vector<std::uint8_t> out((row + 1) * static_cast<std::size_t>(b.height));
    std::vector<std::uint8_t> above(row, 0), current(row);
    std::uint8_t* o = out.data();
    const std::size_t left = static_cast<std::size_t>(components);
    for (int y = 0; y < b.height; ++y) {
        samples_of_row(b.row(y), b.width, components, current.data());
        *o++ = kAverageFilter;
        for (std::size_t i = 0; i < left; ++i) *o++ = static_cast<std::uint8_t>(current[i] - (above[i] >> 1));
        for (std::size_t i = left; i < row; ++i)
            *o++ = static_cast<std::uint8_t>(current[i] - ((current[i - left] + above[i]) >> 1));
        above.swap(current);
    }
    return out;
}

std::optional<PictureInPage> decoded(const PagePicture& page_picture, picture::Scaling scaling) {
    picture::DecodeOptions options;
    options.target = embed_target(page_picture.rect);
    auto image = picture::decode(*page_picture.file, options);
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
    std::vector<std::uint8_t> samples = predicted_samples(bitmap, out.components);
    bitmap = {};
    std::vector<std::uint8_t> packed = deflated(samples);
    if (packed.empty()) return std::nullopt;
    out.data = std::make_shared<const std::vector<std::uint8_t>>(std::move(packed));
    return out;
}

}  // namespace

picture::Size embed_target(PageRect r) { return {to_pixels(r.w, kEmbedPpi), to_pixels(r.h, kEmbedPpi)}; }

picture::Size embedded_size(picture::Size natural, PageRect r) {
    const picture::Size t = embed_target(r);
    return {std::min(natural.width, t.width), std::min(natural.height, t.height)};
}

std::optional<PictureInPage> picture_in_page(PagePicture page_picture, picture::Scaling scaling) {
    if (!page_picture.file) return std::nullopt;
    if (const auto as_is = picture::jpeg_as_is(*page_picture.file)) {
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
    // A thread for each picture, however many cores there are: a page has
    // three at most, and on two cores three threads end together, where two
    // would leave a core idle while the third picture is made (a page of
    // three 20-megapixel PNGs: 1.06 s rather than 1.24 s, for one more
    // decode's memory at a time).
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < pictures.size(); ++t) {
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
