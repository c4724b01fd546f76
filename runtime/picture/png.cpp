// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng, from memory, into 8-bit BGRA. libpng does every colour
// type, bit depth (16 bits to 8), palette with transparency and interlacing
// itself; this file adds the limits, and reduces large pictures for a small
// target while their rows come in.
//
// Every file is read through libpng's row interface, with the same
// transformations that its simplified reader sets up for 8-bit BGRA. A file
// that is not interlaced is read a row at a time, so that a picture reduced
// for a preview never exists at full size: a 10,000 x 10,000 photo would be
// a 400 MB bitmap. An interlaced file has its rows in seven passes, so it is
// read whole, unless the target is eight times smaller or more: then its
// first pass, every eighth pixel of every eighth row, which the file holds
// first, is the picture, and the other six passes (63/64 of the image data)
// are never inflated.
//
// The simplified reader's own whole-image read is not used: libpng 1.6.39
// gets interlaced 16-bit files wrong there (grey and RGB rows off by up to
// 251 levels, colours under partial alpha off by up to 130), while the same
// transformations applied row by row, pass by pass, give the right pixels.
//
// libpng reports a fatal error by longjmp. Everything the row reader must
// release lives in one heap object (RowReader) that decode_png owns, and the
// code that calls libpng (read_rows) keeps no local with a destructor across
// a libpng call.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bitmap_alloc.h"
#include "decoders.h"

namespace tovalin::picture {
namespace {

// Whole blocks of factor x factor source pixels averaged into one, the last
// ones in a row or column cut short by the picture's edge. Colours are
// weighted by their alpha, so that the colour under a transparent pixel,
// which nobody sees, does not tint its opaque neighbours.
class BlockReducer {
public:
    void start(int source_width, int factor, bool alpha) {
        width_ = source_width, factor_ = factor, alpha_ = alpha;
        sums_.assign(static_cast<std::size_t>((source_width + factor - 1) / factor) * 4, 0);
        rows_ = 0;
    }

    // One source row of BGRA. Returns true when it completes a row of blocks.
    bool add(const std::uint8_t* row) {
        std::uint64_t* s = sums_.data();
        for (int x = 0; x < width_; x += factor_, s += 4) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            const std::uint8_t* end = row + static_cast<std::size_t>(std::min(width_, x + factor_)) * 4;
            if (alpha_) {
                for (; p != end; p += 4) {
                    const std::uint64_t a = p[3];
                    s[0] += a * p[0], s[1] += a * p[1], s[2] += a * p[2], s[3] += a;
                }
            } else {
                for (; p != end; p += 4) s[0] += p[0], s[1] += p[1], s[2] += p[2];
            }
        }
        return ++rows_ == factor_;
    }

    // The row of blocks so far as one row of BGRA; the sums start again.
    void emit(std::uint8_t* out) {
        if (rows_ == 0) return;
        std::uint64_t* s = sums_.data();
        for (int x = 0; x < width_; x += factor_, s += 4, out += 4) {
            const std::uint64_t n = static_cast<std::uint64_t>(std::min(width_, x + factor_) - x) *
                                    static_cast<std::uint64_t>(rows_);
            if (!alpha_) {
                for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((s[c] + n / 2) / n);
                out[3] = 255;
            } else if (const std::uint64_t a = s[3]) {
                for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((s[c] + a / 2) / a);
                out[3] = static_cast<std::uint8_t>((a + n / 2) / n);
            } else {
                std::memset(out, 0, 4);
            }
            std::fill(s, s + 4, 0);
        }
        rows_ = 0;
    }

private:
    int width_ = 0, factor_ = 1;
    bool alpha_ = false;
    int rows_ = 0;  // source rows in the sums
    std::vector<std::uint64_t> sums_;
};

struct RowReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Bytes data;
    std::size_t pos = 0;
    Error failure = Error::BadData;

    Size natural;
    bool alpha = false;
    int factor = 1;  // source pixels to an output pixel, each way
    Bitmap pixels;
    std::vector<std::uint8_t> row;  // one source row, transformed
    BlockReducer reducer;

    ~RowReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
    auto& r = *static_cast<RowReader*>(png_get_io_ptr(png));
    if (length > r.data.size() - r.pos) png_error(png, "read beyond end of data");
    std::memcpy(out, r.data.data() + r.pos, length);
    r.pos += length;
}

// Warnings are dropped: the program shows nothing of a picture's troubles.
void on_warning(png_structp, png_const_charp) {}
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The largest whole reduction whose result still covers the target.
int reduction_factor(Size natural, const std::optional<Size>& target) {
    if (!target || target->width <= 0 || target->height <= 0) return 1;
    return std::max(1, std::min(natural.width / target->width, natural.height / target->height));
}

// Everything that calls libpng. Any call may jump out through on_error, so
// no local here has a destructor.
std::optional<Error> read_rows(RowReader& r, const DecodeOptions& options) {
    png_set_read_fn(r.png, &r, read_from_memory);
    // As the simplified reader: damage in chunks that do not make the
    // picture is a warning.
    png_set_benign_errors(r.png, 1);
    r.failure = r.data.size() < 33 ? Error::Truncated : Error::BadHeader;  // signature + IHDR is 33 bytes
    png_read_info(r.png, r.info);
    r.failure = Error::BadData;

    const png_uint_32 width = png_get_image_width(r.png, r.info), height = png_get_image_height(r.png, r.info);
    if (auto refused = check_dimensions(width, height, options.limits)) return *refused;
    r.natural = {static_cast<int>(width), static_cast<int>(height)};
    const int colour_type = png_get_color_type(r.png, r.info);
    r.alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;

    // The simplified reader's transformations for 8-bit BGRA, in its order.
    // A 16-bit file without gamma information is sRGB like any other, as
    // viewers show it, not linear light.
    png_set_expand(r.png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(r.png);
    png_set_alpha_mode_fixed(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (png_get_bit_depth(r.png, r.info) == 16) png_set_scale_16(r.png);
    if (!r.alpha) png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_alpha_mode_fixed(r.png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_bgr(r.png);
    // Each pass of an interlaced file fills in its own pixels of rows that
    // earlier passes began, so the whole picture is read at full size; but
    // for a target eight times smaller, the first pass covers it alone.
    // Without libpng's interlace handling, each pass comes as a picture of
    // its own.
    constexpr int kFirstPassStep = 8;
    const bool first_pass_only = png_get_interlace_type(r.png, r.info) == PNG_INTERLACE_ADAM7 &&
                                 reduction_factor(r.natural, options.target) >= kFirstPassStep;
    const int passes = first_pass_only ? 1 : png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != static_cast<std::size_t>(width) * 4) return Error::BadData;

    if (first_pass_only) {
        auto pixels = allocate_bitmap((r.natural.width + kFirstPassStep - 1) / kFirstPassStep,
                                      (r.natural.height + kFirstPassStep - 1) / kFirstPassStep, options.limits);
        if (!pixels) return pixels.error();
        r.pixels = std::move(*pixels);
        try {
            r.row.resize(static_cast<std::size_t>(width) * 4);
        } catch (const std::bad_alloc&) {
            return Error::OutOfMemory;
        }
        for (int y = 0; y < r.pixels.height; ++y) {
            png_read_row(r.png, r.row.data(), nullptr);
            std::memcpy(r.pixels.row(y), r.row.data(), r.pixels.stride());
        }
        return std::nullopt;
    }

    r.factor = passes > 1 ? 1 : reduction_factor(r.natural, options.target);
    {
        const int f = r.factor;
        // Every row is written, or the read fails and the bitmap is dropped.
        // The passes of an interlaced file write every pixel in the end too,
        // but each one only some of them: that bitmap starts cleared.
        auto pixels = allocate_bitmap((r.natural.width + f - 1) / f, (r.natural.height + f - 1) / f, options.limits,
                                      nullptr, passes > 1 ? Fill::Zero : Fill::Uninitialised);
        if (!pixels) return pixels.error();
        r.pixels = std::move(*pixels);
        try {
            if (f > 1) {
                r.row.resize(static_cast<std::size_t>(width) * 4);
                r.reducer.start(r.natural.width, f, r.alpha);
            }
        } catch (const std::bad_alloc&) {
            return Error::OutOfMemory;
        }
    }

    if (passes > 1) {
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < r.natural.height; ++y) png_read_row(r.png, r.pixels.row(y), nullptr);
        return std::nullopt;
    }
    int out_row = 0;
    for (int y = 0; y < r.natural.height; ++y) {
        if (r.factor == 1) {
            png_read_row(r.png, r.pixels.row(y), nullptr);
            continue;
        }
        png_read_row(r.png, r.row.data(), nullptr);
        if (r.reducer.add(r.row.data())) r.reducer.emit(r.pixels.row(out_row++));
    }
    if (out_row < r.pixels.height) r.reducer.emit(r.pixels.row(out_row));
    // Chunks after the image data are not read: nothing in them changes
    // the picture.
    return std::nullopt;
}

Result<Image> read_png(Bytes data, const DecodeOptions& options) {
    std::unique_ptr<RowReader> r(new (std::nothrow) RowReader);
    if (!r) return Error::OutOfMemory;
    r->data = data;
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!r->png) return Error::OutOfMemory;
    r->info = png_create_info_struct(r->png);
    if (!r->info) return Error::OutOfMemory;

    if (setjmp(png_jmpbuf(r->png))) return r->failure;
    if (auto failed = read_rows(*r, options)) return *failed;

    r->pixels.has_alpha = r->alpha;
    Image image;
    image.natural = r->natural;
    image.pixels = std::move(r->pixels);
    return image;
}

}  // namespace

Result<Image> decode_png(Bytes data, const DecodeOptions& options) { return read_png(data, options); }

}  // namespace tovalin::picture
