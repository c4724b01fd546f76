// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "picture/jpeg_as_is.h"
#include "picture/picture.h"
#include "support/exif.h"
#include "support/magick.h"

using namespace tovalin::picture;
using namespace tovalin::test;

namespace {

// This is the mean absolute difference per byte over a's BGRA bytes, alpha included. b must hold
// at least as many bytes, so it only fits two pictures of one size.
double mean_difference(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.bgra.size(); ++i) sum += std::abs(a.bgra[i] - b.bgra[i]);
    return sum / static_cast<double>(a.bgra.size());
}

// ImageMagick writes each layout, and the result is compared with ImageMagick's own decode within
// a per-case tolerance. reference_options converts the CMYK reference to sRGB so both sides are
// RGB.
TEST(Jpeg, ColourLayoutsMatchImageMagick) {
    struct Case {
        const char* name;
        std::string args;
        std::string reference_options;
        int tolerance;
    };
    const Case cases[] = {
        {"grey", "rose: -colorspace Gray -quality 90", "", 1},
        {"colour 4:2:0", "rose: -quality 90 -sampling-factor 2x2", "", 2},
        {"colour 4:4:4", "rose: -quality 90 -sampling-factor 1x1", "", 2},
        {"progressive colour", "rose: -quality 85 -interlace JPEG", "", 2},
        {"CMYK", "rose: -colorspace CMYK -quality 95", "-colorspace sRGB", 3},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / ("f" + std::to_string(n++) + ".jpg");
        const auto bytes = make_with_convert(c.args, path);
        auto ours = decode(bytes);
        ASSERT_TRUE(ours) << to_string(ours.error());
        EXPECT_EQ(ours->format, Format::Jpeg);
        EXPECT_FALSE(ours->pixels.has_alpha);
        EXPECT_LE(max_difference(ours->pixels, magick_decode(path, c.reference_options)), c.tolerance);
    }
}

// The test covers all eight EXIF orientations in both byte orders (II little-endian, MM
// big-endian). The rose is 70 x 46, and orientations 5 to 8 turn it a quarter, so its upright size
// is 46 x 70.
TEST(Jpeg, EveryExifOrientationShowsUpright) {
    TempDir dir;
    const auto plain = make_with_convert("rose: -quality 92", dir / "rose.jpg");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool big_endian : {false, true}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (big_endian ? " MM" : " II"));
            const auto path = dir / ("o" + std::to_string(orientation) + (big_endian ? "m" : "i") + ".jpg");
            const auto bytes = with_exif(plain, orientation, big_endian);
            // The patched bytes go to disk so that the -auto-orient reference reads exactly what
            // we decode.
            write_file(path, bytes);
            auto ours = decode(bytes);
            ASSERT_TRUE(ours) << to_string(ours.error());
            const Size upright = orientation >= 5 ? Size{46, 70} : Size{70, 46};
            EXPECT_EQ(ours->natural, upright);
            EXPECT_LE(max_difference(ours->pixels, magick_decode(path, "-auto-orient")), 2);
        }
    }
}

TEST(Jpeg, DecodeForATargetReducesButStillCovers) {
    TempDir dir;
    // 1600 x 1200, big enough for every DCT reduction.
    const auto baseline = make_with_convert("rose: -resize 1600x1200! -quality 90", dir / "b.jpg");
    const auto progressive = make_with_convert("rose: -resize 1600x1200! -quality 90 -interlace JPEG", dir / "p.jpg");
    struct Case {
        Size target;
        Size pixels;
    };
    // The reduction chosen is the strongest of 1/8, 1/4 and 1/2 whose result is at least the
    // target in both directions, else none. For 201 x 100, 1/8 gives 200 wide, one short, so 1/4
    // gives 400 x 300. For 1000 x 10, 1/2 gives only 800 wide, so the full size is decoded.
    const Case cases[] = {
        {{150, 90}, {200, 150}},    // 1/8
        {{201, 100}, {400, 300}},   // 1/4: 1/8 would be one column short
        {{400, 300}, {400, 300}},   // exactly 1/4
        {{401, 300}, {800, 600}},   // 1/2
        {{1000, 10}, {1600, 1200}}, // no reduction covers it
        {{5000, 5000}, {1600, 1200}},
    };
    for (const auto* file : {&baseline, &progressive}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (file == &baseline ? "baseline " : "progressive ") << c.target.width
                                            << "x" << c.target.height);
            DecodeOptions options;
            options.target = c.target;
            auto image = decode(*file, options);
            ASSERT_TRUE(image);
            // natural is always the full stored size, whatever reduction was decoded.
            EXPECT_EQ(image->natural, (Size{1600, 1200}));
            EXPECT_EQ((Size{image->pixels.width, image->pixels.height}), c.pixels);
        }
    }

    // The reduced pictures are what ImageMagick gets with the same reduction;
    // the progressive one stops early and must still look the same.
    DecodeOptions box;
    box.target = Size{150, 90};
    // jpeg:size=200x150 makes ImageMagick's libjpeg reduce by 1/8 as well, matching the 200 x 150
    // chosen for the 150 x 90 box.
    const Bitmap reference = magick_decode(dir / "b.jpg", "", "-define jpeg:size=200x150");
    auto reduced = decode(baseline, box);
    EXPECT_LE(max_difference(reduced->pixels, reference), 2);
    auto early = decode(progressive, box);
    const Bitmap progressive_reference = magick_decode(dir / "p.jpg", "", "-define jpeg:size=200x150");
    EXPECT_LE(max_difference(early->pixels, progressive_reference), 12);
    EXPECT_LT(mean_difference(early->pixels, progressive_reference), 1.0);
}

// Orientation 6 makes the stored 1600 x 1200 an upright 1200 x 1600. The 90 x 150 target is
// matched against the upright size, so 1/8 gives 150 x 200, which covers it.
TEST(Jpeg, TargetIsUprightForAPhotoOnItsSide) {
    TempDir dir;
    const auto plain = make_with_convert("rose: -resize 1600x1200! -quality 90", dir / "b.jpg");
    DecodeOptions options;
    options.target = Size{90, 150};  // a tall box for a tall (upright) photo
    auto image = decode(with_exif(plain, 6, false), options);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->natural, (Size{1200, 1600}));
    EXPECT_EQ((Size{image->pixels.width, image->pixels.height}), (Size{150, 200}));
}

// Which files a printed page can carry as they are, and how it must read
// them; a file cut short or with damaged data never goes in as it is.
TEST(JpegAsIs, WhatGoesIntoAPageAsItIs) {
    TempDir dir;
    const auto photo = make_with_convert("rose: -quality 90", dir / "photo.jpg");
    auto cut = photo;
    // This keeps the first three fifths of the bytes; jpeg_as_is must refuse it as BadData, while
    // decode still shows it.
    cut.resize(cut.size() * 3 / 5);
    // A marker in the middle of the scan's codes, where a damaged file
    // breaks off: libjpeg warns of corrupt data and goes on.
    auto damaged = photo;
    damaged[damaged.size() / 2] = 0xFF;
    // 0xFF 0xD0 is the restart marker RST0, planted in the middle of the file.
    damaged[damaged.size() / 2 + 1] = 0xD0;
    // This makes an arithmetic-coded file with cjpeg from a PPM of the rose; the assert stops the
    // test if either tool fails.
    ASSERT_EQ(std::system(("convert rose: " + (dir / "rose.ppm").string() + " && cjpeg -arithmetic " +
                           (dir / "rose.ppm").string() + " > " + (dir / "arith.jpg").string())
                              .c_str()),
              0);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // These are the expected stored size, component count, inversion and EXIF orientation, in
        // the order compared below.
        std::optional<JpegAsIs> as_is;  // none: refused with `refusal`
        Error refusal;
    };
    // The stored size stays 70 x 46 even for the photo on its side, whose turn is reported only as
    // orientation 6; only the Adobe CMYK file is inverted.
    const Case cases[] = {
        {"baseline colour", photo, JpegAsIs{{70, 46}, 3, false, 1}, {}},
        {"progressive", make_with_convert("rose: -interlace JPEG", dir / "p.jpg"), JpegAsIs{{70, 46}, 3, false, 1}, {}},
        {"grey", make_with_convert("rose: -colorspace Gray", dir / "g.jpg"), JpegAsIs{{70, 46}, 1, false, 1}, {}},
        // ImageMagick writes CMYK as Adobe does, with its marker.
        {"Adobe CMYK", make_with_convert("rose: -colorspace CMYK", dir / "c.jpg"), JpegAsIs{{70, 46}, 4, true, 1}, {}},
        {"on its side", with_exif(photo, 6, false), JpegAsIs{{70, 46}, 3, false, 6}, {}},
        {"arithmetic codes", read_file(dir / "arith.jpg"), std::nullopt, Error::Unsupported},
        {"cut short", cut, std::nullopt, Error::BadData},
        {"damaged data", damaged, std::nullopt, Error::BadData},
        {"not a JPEG", make_with_convert("rose:", dir / "r.png"), std::nullopt, Error::UnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = jpeg_as_is(c.bytes);
        if (!c.as_is) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.refusal) << to_string(r.error());
            continue;
        }
        ASSERT_TRUE(r) << to_string(r.error());
        EXPECT_EQ(r->stored, c.as_is->stored);
        EXPECT_EQ(r->components, c.as_is->components);
        EXPECT_EQ(r->inverted, c.as_is->inverted);
        EXPECT_EQ(r->orientation, c.as_is->orientation);
    }
    // What is cut short or damaged still shows, as viewers show it.
    EXPECT_TRUE(decode(cut));
    EXPECT_TRUE(decode(damaged));
}

}  // namespace
