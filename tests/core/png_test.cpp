// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "picture/draw.h"
#include "picture/picture.h"
#include "support/magick.h"

using namespace tovalin::picture;
using namespace tovalin::test;

namespace {

// ImageMagick would otherwise write gamma chunks, which two decoders may
// honour differently; without them both take the file as sRGB.
const std::string kPlain = " -define png:exclude-chunk=gAMA,cHRM,bKGD,date,time ";
const std::string kAlphaRamp = " -alpha set -channel A -fx 'i/w' +channel ";

TEST(Png, EveryColourTypeAndDepthMatchesImageMagick) {
    struct Case {
        const char* name;
        std::string args;
        int tolerance;
    };
    const Case cases[] = {
        {"grey 1-bit", "rose: -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1", 0},
        {"grey 8-bit", "rose: -colorspace Gray -define png:color-type=0 -define png:bit-depth=8", 0},
        {"grey 16-bit", "rose: -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16", 1},
        {"grey and alpha", "rose: -colorspace Gray" + kAlphaRamp + "-define png:color-type=4", 1},
        {"RGB 8-bit", "rose: -define png:color-type=2", 0},
        {"RGB 16-bit", "rose: -depth 16 -define png:color-type=2 -define png:bit-depth=16", 0},
        {"RGBA 8-bit", "rose:" + kAlphaRamp + "-define png:color-type=6", 1},
        {"RGBA 16-bit", "rose: -depth 16" + kAlphaRamp + "-define png:color-type=6 -define png:bit-depth=16", 1},
        {"palette 4-bit", "rose: -colors 16 -define png:color-type=3 -define png:bit-depth=4", 0},
        {"palette with transparency", "rose: -alpha set -channel A -fx 'i<30?0:1' +channel -colors 32 png8:", 0},
        {"interlaced RGB", "rose: -interlace PNG -define png:color-type=2", 0},
        {"interlaced RGBA 16-bit", "rose: -depth 16 -interlace PNG" + kAlphaRamp + "-define png:bit-depth=16", 1},
        {"interlaced grey and alpha 16-bit",
         "rose: -colorspace Gray -depth 16 -interlace PNG" + kAlphaRamp + "-define png:color-type=4", 2},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / ("f" + std::to_string(n++) + ".png");
        std::string args = c.args, prefix;
        if (auto colon = args.rfind("png8:"); colon != std::string::npos) args.erase(colon), prefix = "png8:";
        run("convert " + args + kPlain + prefix + quoted(path.string()));
        const auto bytes = read_file(path);
        auto ours = decode(bytes);
        ASSERT_TRUE(ours) << to_string(ours.error());
        EXPECT_EQ(ours->format, Format::Png);
        EXPECT_EQ(ours->natural, (Size{70, 46}));
        Bitmap theirs = magick_decode(path);
        EXPECT_EQ(ours->pixels.has_alpha, theirs.has_alpha);
        // Colour under full transparency is nobody's business: compare what
        // is drawn, over the slot colour.
        Bitmap a = ours->pixels;
        flatten(a, {128, 160, 128});
        flatten(theirs, {128, 160, 128});
        EXPECT_LE(max_difference(a, theirs), c.tolerance);
    }
}

// A PNG written by libpng's own writer, sample by sample: any colour type,
// bit depth and interlacing, with a tRNS chunk when `trns` has entries (the
// transparent grey or RGB value, or the alphas of the first palette entries).
struct PngSpec {
    int width, height, colour_type, bit_depth;
    bool interlaced;
    std::vector<png_color> palette;
    std::vector<png_uint_16> trns;
};

std::vector<std::uint8_t> written_by_libpng(const PngSpec& s, const std::vector<png_uint_16>& samples) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto& o = *static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            o.insert(o.end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.bit_depth,
                 s.colour_type, s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trns.empty()) {
        if (s.colour_type == PNG_COLOR_TYPE_PALETTE) {
            std::vector<png_byte> alphas(s.trns.begin(), s.trns.end());
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            png_color_16 value{};
            value.gray = s.trns[0];
            if (s.trns.size() == 3) value.red = s.trns[0], value.green = s.trns[1], value.blue = s.trns[2];
            png_set_tRNS(png, info, nullptr, 0, &value);
        }
    }
    png_write_info(png, info);
    if (s.bit_depth < 8) png_set_packing(png);
    if (s.bit_depth == 16) png_set_swap(png);  // samples are native 16-bit words
    const int channels = png_get_channels(png, info);
    const std::size_t per_row = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> rows(per_row * static_cast<std::size_t>(s.height) * (s.bit_depth == 16 ? 2 : 1));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (s.bit_depth == 16)
            std::memcpy(&rows[2 * i], &samples[i], 2);
        else
            rows[i] = static_cast<std::uint8_t>(samples[i]);
    }
    const std::size_t stride = rows.size() / static_cast<std::size_t>(s.height);
    std::vector<png_bytep> pointers;
    for (int y = 0; y < s.height; ++y) pointers.push_back(rows.data() + static_cast<std::size_t>(y) * stride);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Every colour type at every depth it allows, interlaced and not, with and
// without transparency, against ImageMagick pixel for pixel. The samples
// are noise over the whole range, so that no row or pass can hide.
TEST(Png, EveryColourTypeDepthAndInterlacingMatchesImageMagickExactly) {
    constexpr int kWidth = 37, kHeight = 23;  // Adam7's passes all partial
    std::uint32_t seed = 12345;
    const auto noise = [&seed](int bits) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<png_uint_16>((seed >> 8) & ((1u << bits) - 1));
    };
    struct Kind {
        const char* name;
        int colour_type;
        std::vector<int> depths;
        int channels;
    };
    const Kind kinds[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, 1},
        {"RGB", PNG_COLOR_TYPE_RGB, {8, 16}, 3},
        {"palette", PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, 1},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, 2},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, 4},
    };
    TempDir dir;
    std::vector<std::filesystem::path> paths;
    std::vector<Bitmap> ours;
    std::vector<std::string> names;
    for (const Kind& k : kinds)
        for (int depth : k.depths)
            for (bool interlaced : {false, true})
                for (bool trns : {false, true}) {
                    const bool has_alpha_channel = (k.colour_type & PNG_COLOR_MASK_ALPHA) != 0;
                    if (trns && has_alpha_channel) continue;  // tRNS is not allowed there
                    PngSpec s{kWidth, kHeight, k.colour_type, depth, interlaced, {}, {}};
                    std::vector<png_uint_16> samples;
                    for (int i = 0; i < kWidth * kHeight * k.channels; ++i) samples.push_back(noise(depth));
                    if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
                        for (int i = 0; i < 1 << depth; ++i)
                            s.palette.push_back({static_cast<png_byte>(noise(8)), static_cast<png_byte>(noise(8)),
                                                 static_cast<png_byte>(noise(8))});
                        if (trns) s.trns = {0, 128, 255, 7};
                        s.trns.resize(std::min<std::size_t>(s.trns.size(), s.palette.size()));
                    } else if (trns) {
                        // The value of the first pixel, so that some pixels are transparent.
                        s.trns.assign(samples.begin(), samples.begin() + k.channels);
                    }
                    std::string name = std::string(k.name) + " " + std::to_string(depth) + "-bit" +
                                       (interlaced ? " interlaced" : "") + (trns ? " with tRNS" : "");
                    const auto path = dir / ("p" + std::to_string(paths.size()) + ".png");
                    write_file(path, written_by_libpng(s, samples));
                    auto r = decode(read_file(path));
                    ASSERT_TRUE(r) << name << ": " << to_string(r.error());
                    ASSERT_EQ(r->natural, (Size{kWidth, kHeight})) << name;
                    EXPECT_EQ(r->pixels.has_alpha, trns || has_alpha_channel) << name;
                    paths.push_back(path);
                    ours.push_back(std::move(r->pixels));
                    names.push_back(std::move(name));
                }
    ASSERT_EQ(paths.size(), 52u);

    // One ImageMagick run for all of them: every file the same size, their
    // pixels one after another.
    std::string files;
    for (const auto& p : paths) files += " " + quoted(p.string());
    // Their samples at 16 bits, brought to 8 here by rounding v / 257: their
    // own reduction to 8 bits truncates some values that lie just above a
    // half (49279 / 257 = 191.75 comes out as 191).
    const std::string rgba = run("convert" + files + " -depth 16 -endian LSB rgba:-");
    const std::size_t each = static_cast<std::size_t>(kWidth) * kHeight * 4;
    ASSERT_EQ(rgba.size(), 2 * each * paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Bitmap theirs;
        theirs.width = kWidth, theirs.height = kHeight;
        theirs.has_alpha = true;
        for (std::size_t j = 0; j < each; ++j) {
            const auto* v = reinterpret_cast<const std::uint8_t*>(rgba.data()) + 2 * (i * each + j);
            theirs.bgra.push_back(static_cast<std::uint8_t>(((v[0] | v[1] << 8) + 128) / 257));
        }
        for (std::size_t j = 0; j < theirs.bgra.size(); j += 4) std::swap(theirs.bgra[j], theirs.bgra[j + 2]);
        // Colour under full transparency is nobody's business: compare what
        // is drawn, over the slot colour.
        flatten(ours[i], {128, 160, 128});
        flatten(theirs, {128, 160, 128});
        const auto differs = std::mismatch(ours[i].bgra.begin(), ours[i].bgra.end(), theirs.bgra.begin());
        if (differs.first != ours[i].bgra.end()) {
            const auto at = static_cast<std::size_t>(differs.first - ours[i].bgra.begin()) / 4;
            ADD_FAILURE() << "first difference at pixel " << at % kWidth << "," << at / kWidth << ": ours "
                          << int(ours[i].bgra[at * 4 + 2]) << "," << int(ours[i].bgra[at * 4 + 1]) << ","
                          << int(ours[i].bgra[at * 4]) << " theirs " << int(theirs.bgra[at * 4 + 2]) << ","
                          << int(theirs.bgra[at * 4 + 1]) << "," << int(theirs.bgra[at * 4])
                          << "; largest difference " << max_difference(ours[i], theirs);
        }
    }
}

// A file written by libpng's simplified writer, pixel for pixel, from
// pixels in the given format.
std::vector<std::uint8_t> written(int width, int height, png_uint_32 format, const void* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr);
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels, 0, nullptr));
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> png_of(const Bitmap& b) { return written(b.width, b.height, PNG_FORMAT_BGRA, b.bgra.data()); }

// The same without an alpha channel (colour type 2).
std::vector<std::uint8_t> opaque_png_of(const Bitmap& b) {
    std::vector<std::uint8_t> bgr;
    for (std::size_t i = 0; i < b.bgra.size(); i += 4) bgr.insert(bgr.end(), {b.bgra[i], b.bgra[i + 1], b.bgra[i + 2]});
    return written(b.width, b.height, PNG_FORMAT_BGR, bgr.data());
}

TEST(Png, AlphaZeroHalfAndFullFlattenToExactBytes) {
    Bitmap src;
    src.width = 3, src.height = 1;
    src.bgra = {10, 20, 30, 0, 10, 20, 30, 128, 10, 20, 30, 255};
    auto decoded = decode(png_of(src));
    ASSERT_TRUE(decoded);
    ASSERT_TRUE(decoded->pixels.has_alpha);
    EXPECT_EQ(decoded->pixels.bgra[7], 128);

    Bitmap slot = decoded->pixels, paper = decoded->pixels;
    flatten(slot, {128, 160, 128});
    flatten(paper, {255, 255, 255});
    EXPECT_EQ(slot.bgra, (std::vector<std::uint8_t>{128, 160, 128, 255, 68, 89, 78, 255, 10, 20, 30, 255}));
    EXPECT_EQ(paper.bgra, (std::vector<std::uint8_t>{255, 255, 255, 255, 132, 137, 142, 255, 10, 20, 30, 255}));
}

// libpng's simplified reader, as the program read every PNG before rows were
// read one at a time.
Bitmap whole_image_read(const std::vector<std::uint8_t>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
    Bitmap b;
    b.width = static_cast<int>(image.width), b.height = static_cast<int>(image.height);
    b.bgra.resize(b.stride() * static_cast<std::size_t>(b.height));
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.format = PNG_FORMAT_BGRA;
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, b.bgra.data(), 0, nullptr));
    png_image_free(&image);
    return b;
}

// Files that are not interlaced are read a row at a time, with the
// transformations the simplified reader chooses: the same bytes, gamma
// chunks and all (these files keep ImageMagick's gAMA and cHRM; libpng's
// linear writer marks its 16-bit file as gamma 1.0, which is converted).
TEST(Png, RowByRowReadingGivesTheWholeImageReadersBytes) {
    const std::pair<const char*, std::string> cases[] = {
        {"grey 1-bit", "rose: -colorspace Gray -threshold 50% -define png:color-type=0 -define png:bit-depth=1"},
        {"grey 16-bit", "rose: -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16"},
        {"grey with a transparent value", "rose: -colorspace Gray -transparent 'rgb(146,146,146)' -define png:color-type=0"},
        {"grey and alpha", "rose: -colorspace Gray" + kAlphaRamp + "-define png:color-type=4"},
        {"RGB 8-bit", "rose: -define png:color-type=2"},
        {"RGB with a transparent colour", "rose: -transparent 'rgb(72,64,57)' -define png:color-type=2"},
        {"RGBA 16-bit", "rose: -depth 16" + kAlphaRamp + "-define png:color-type=6 -define png:bit-depth=16"},
        {"palette with transparency", "rose: -alpha set -channel A -fx 'i<30?0:1' +channel -colors 32 png8:"},
    };
    TempDir dir;
    int n = 0;
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        const auto path = dir / ("r" + std::to_string(n++) + ".png");
        std::string a = args, prefix;
        if (auto colon = a.rfind("png8:"); colon != std::string::npos) a.erase(colon), prefix = "png8:";
        run("convert " + a + " " + prefix + quoted(path.string()));
        const auto bytes = read_file(path);
        auto ours = decode(bytes);
        ASSERT_TRUE(ours) << to_string(ours.error());
        const Bitmap theirs = whole_image_read(bytes);
        EXPECT_EQ(ours->pixels.bgra, theirs.bgra);
    }

    SCOPED_TRACE("linear 16-bit RGBA, gamma 1.0");
    std::vector<png_uint_16> linear(7 * 3 * 4);
    for (std::size_t i = 0; i < linear.size(); i += 4) {
        const auto a = static_cast<png_uint_16>(i % 3 == 0 ? 65535 : i * 1500);
        for (std::size_t c = 0; c < 3; ++c) linear[i + c] = static_cast<png_uint_16>(a / (c + 2));  // premultiplied
        linear[i + 3] = a;
    }
    const auto bytes = written(7, 3, PNG_FORMAT_BGRA | PNG_FORMAT_FLAG_LINEAR, linear.data());
    auto ours = decode(bytes);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->pixels.bgra, whole_image_read(bytes).bgra);
}

// A picture decoded for a small target is averaged over whole blocks of
// pixels while its rows come in, by the largest factor that still covers
// the target; blocks at the right and bottom edges are cut short.
TEST(Png, ReducedWhileReadForASmallTarget) {
    auto bitmap = [](int w, int h, auto pixel) {
        Bitmap b;
        b.width = w, b.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::array<std::uint8_t, 4> p = pixel(x, y);
                b.bgra.insert(b.bgra.end(), p.begin(), p.end());
            }
        return b;
    };
    using Px = std::array<std::uint8_t, 4>;  // B G R A
    struct Case {
        const char* name;
        Bitmap source;
        Size target;
        Size reduced;
        Px every_pixel;
        bool has_alpha;
    };
    const Case cases[] = {
        {"black and white checks", bitmap(8, 6, [](int x, int y) { return (x + y) % 2 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255}; }),
         {4, 3}, {4, 3}, {128, 128, 128, 255}, false},
        {"a flat colour, edge blocks cut short", bitmap(7, 5, [](int, int) { return Px{12, 200, 77, 255}; }), {3, 2}, {4, 3},
         {12, 200, 77, 255}, false},
        // The green under the transparent pixels is not seen, and stays so.
        {"red beside transparent green", bitmap(4, 6, [](int x, int) { return x % 2 ? Px{0, 255, 0, 0} : Px{0, 0, 255, 255}; }),
         {2, 2}, {2, 3}, {0, 0, 255, 128}, true},
        {"all transparent", bitmap(4, 4, [](int, int) { return Px{9, 9, 9, 0}; }), {1, 1}, {1, 1}, {0, 0, 0, 0}, true},
        {"a target larger than the picture", bitmap(5, 4, [](int, int) { return Px{1, 2, 3, 255}; }), {50, 50}, {5, 4},
         {1, 2, 3, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeOptions options;
        options.target = c.target;
        auto r = decode(c.has_alpha ? png_of(c.source) : opaque_png_of(c.source), options);
        ASSERT_TRUE(r) << to_string(r.error());
        EXPECT_EQ(r->natural, (Size{c.source.width, c.source.height}));
        ASSERT_EQ((Size{r->pixels.width, r->pixels.height}), c.reduced);
        EXPECT_EQ(r->pixels.has_alpha, c.has_alpha);
        for (std::size_t i = 0; i < r->pixels.bgra.size(); i += 4)
            ASSERT_EQ((Px{r->pixels.bgra[i], r->pixels.bgra[i + 1], r->pixels.bgra[i + 2], r->pixels.bgra[i + 3]}),
                      c.every_pixel)
                << "pixel " << i / 4;
    }
}

// An interlaced file read for a target eight times smaller or more is its
// first pass alone: every eighth pixel of every eighth row, exactly as the
// whole picture has them, and for any colour type, here palette with
// transparency and 16-bit RGB. A target less than eight times smaller reads
// every pass.
TEST(Png, AnInterlacedFileForASmallTargetIsItsFirstPass) {
    constexpr int kWidth = 83, kHeight = 61;  // not multiples of eight
    struct Case {
        const char* name;
        PngSpec shape;
        int channels;
    };
    std::vector<png_color> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back({static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)});
    const Case cases[] = {
        {"palette with transparency", {kWidth, kHeight, PNG_COLOR_TYPE_PALETTE, 8, true, palette, {0, 64, 128, 200}}, 1},
        {"RGB 16-bit", {kWidth, kHeight, PNG_COLOR_TYPE_RGB, 16, true, {}, {}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<png_uint_16> samples;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int k = 0; k < c.channels; ++k)
                    samples.push_back(static_cast<png_uint_16>(c.shape.bit_depth == 16 ? (x * 797 + y * 311 + k * 5003) % 65536
                                                                                      : (x * 13 + y * 7 + k) % 256));
        const auto file = written_by_libpng(c.shape, samples);
        auto whole = decode(file);
        ASSERT_TRUE(whole) << to_string(whole.error());

        DecodeOptions options;
        options.target = Size{kWidth / 8, kHeight / 8};
        auto first = decode(file, options);
        ASSERT_TRUE(first) << to_string(first.error());
        EXPECT_EQ(first->natural, (Size{kWidth, kHeight}));
        ASSERT_EQ((Size{first->pixels.width, first->pixels.height}), (Size{(kWidth + 7) / 8, (kHeight + 7) / 8}));
        EXPECT_EQ(first->pixels.has_alpha, whole->pixels.has_alpha);
        for (int y = 0; y < first->pixels.height; ++y)
            for (int x = 0; x < first->pixels.width; ++x)
                ASSERT_EQ(std::memcmp(first->pixels.row(y) + 4 * x, whole->pixels.row(8 * y) + 4 * 8 * x, 4), 0)
                    << "pixel " << x << ", " << y;

        options.target = Size{kWidth / 7, kHeight / 7};
        auto all = decode(file, options);
        ASSERT_TRUE(all);
        EXPECT_TRUE(all->pixels.bgra == std::vector<std::uint8_t>(whole->pixels.bgra.begin(), whole->pixels.bgra.end()));
    }
}

}  // namespace
