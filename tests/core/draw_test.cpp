// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "picture/draw.h"

using namespace tovalin::picture;

namespace {

// Each case gives the area, the picture's natural size and the expected rectangle as x, y, w, h.
// For the guide picture, 150/964 is the smaller ratio, so the width becomes 150 and the height 529
// × 150 / 964 = 82.3, cut to 82. That leaves a band of (90 − 82) / 2 = 4 above.
TEST(BoxGeometry, CentreReducesKeepsProportionsNeverEnlarges) {
    struct Case {
        const char* name;
        Size area, picture;
        Rect expected;
    };
    const Case cases[] = {
        {"guide picture in a slot", {150, 90}, {964, 529}, {0, 4, 150, 82}},
        {"twice the box fills it", {150, 90}, {300, 180}, {0, 0, 150, 90}},
        {"wide: bands above and below", {150, 90}, {300, 100}, {0, 20, 150, 50}},
        {"small: own size, centred", {150, 90}, {100, 50}, {25, 20, 100, 50}},
        {"same size", {150, 90}, {150, 90}, {0, 0, 150, 90}},
        {"narrow and tall", {150, 90}, {100, 180}, {50, 0, 50, 90}},
        // The rule centres the reduced picture within the picture's own width
        // when only its height is too large: 73, not 75.
        {"tall only, narrower than the box", {150, 90}, {40, 900}, {73, 0, 4, 90}},
        {"odd band halves down", {150, 90}, {149, 89}, {0, 0, 149, 89}},
        {"one pixel", {150, 90}, {1, 1}, {74, 44, 1, 1}},
        {"sliver wider than the box", {150, 90}, {3000, 1}, {0, 44, 150, 0}},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop, so a wrong rectangle says
    // which case gave it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box_rect(BoxMode::Centre, c.area, c.picture), c.expected);
    }
}

// TopLeft keeps the natural size even when it is wider than the area (300 > 150). Stretch fills
// the area whatever the proportions. A picture of no size gives an empty Rect under Centre.
TEST(BoxGeometry, TopLeftAndStretch) {
    EXPECT_EQ(box_rect(BoxMode::TopLeft, {150, 90}, {300, 20}), (Rect{0, 0, 300, 20}));
    EXPECT_EQ(box_rect(BoxMode::Stretch, {150, 90}, {7, 3}), (Rect{0, 0, 150, 90}));
    EXPECT_EQ(box_rect(BoxMode::Centre, {150, 90}, {0, 0}), Rect{});
}

// Centre here reduces 964 × 529 into 948 × 490. The height ratio 490/529 is smaller, so the width
// becomes 964 × 490 / 529 = 892.9, cut to 892, and x is (948 − 892) / 2 = 28. Tile starts columns
// at 0, 30 and 60, and rows at 0, 20 and 40.
TEST(BackgroundGeometry, FourModes) {
    EXPECT_EQ(background_rects(BackgroundMode::TopLeft, {100, 50}, {30, 20}), (std::vector<Rect>{{0, 0, 30, 20}}));
    EXPECT_EQ(background_rects(BackgroundMode::Stretch, {100, 50}, {30, 20}), (std::vector<Rect>{{0, 0, 100, 50}}));
    EXPECT_EQ(background_rects(BackgroundMode::Centre, {948, 490}, {964, 529}),
              (std::vector<Rect>{{28, 0, 892, 490}}));
    const auto tiles = background_rects(BackgroundMode::Tile, {70, 45}, {30, 20});
    ASSERT_EQ(tiles.size(), 9u);  // 3 across, 3 down, the last ones cut by the edges
    EXPECT_EQ(tiles.front(), (Rect{0, 0, 30, 20}));
    EXPECT_EQ(tiles.back(), (Rect{60, 40, 30, 20}));
}

// Worked case 200 at alpha 128 over 128: 128/255 × 200 = 100.4, and 127/255 × 128 = 63.7. That
// sums to 164.1, truncated to 164.
TEST(Flatten, ExactBytesOverTwoBackgrounds) {
    struct Case {
        std::uint8_t c, a, b, expected;
    };
    // trunc(a/255 * c + (1 - a/255) * b)
    const Case cases[] = {
        {200, 0, 128, 128},   {200, 255, 128, 200}, {200, 128, 128, 164}, {0, 128, 255, 127},
        {255, 128, 0, 128},   {255, 1, 255, 255},   {10, 254, 250, 10},   {100, 128, 160, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.c) << " a=" << int(c.a) << " over " << int(c.b));
        EXPECT_EQ(flatten_channel(c.c, c.a, c.b), c.expected);
    }

    // Three pixels with the same colour and alpha 0, 128 and 255. The middle blue over white is
    // 128/255 × 10 + 127/255 × 255 = 132.0, so 132. Flattening leaves every alpha at 255 and
    // clears has_alpha.
    Bitmap px;
    px.width = 3, px.height = 1, px.has_alpha = true;
    px.bgra = {10, 20, 30, 0, 10, 20, 30, 128, 10, 20, 30, 255};  // B G R A
    Bitmap over_white = px, over_slot = px;
    flatten(over_white, {255, 255, 255});
    flatten(over_slot, {128, 160, 128});
    EXPECT_EQ(over_white.bgra, (std::vector<std::uint8_t>{255, 255, 255, 255, 132, 137, 142, 255, 10, 20, 30, 255}));
    EXPECT_EQ(over_slot.bgra, (std::vector<std::uint8_t>{128, 160, 128, 255, 68, 89, 78, 255, 10, 20, 30, 255}));
    EXPECT_FALSE(over_white.has_alpha);
}

// The cases put depths of 24 and 32 on Smooth and depths of 16 and 8 on Nearest.
TEST(Scaling, ByScreenDepth) {
    EXPECT_EQ(scaling_for_depth(32), Scaling::Smooth);
    EXPECT_EQ(scaling_for_depth(24), Scaling::Smooth);
    EXPECT_EQ(scaling_for_depth(16), Scaling::Nearest);
    EXPECT_EQ(scaling_for_depth(8), Scaling::Nearest);
}

// Opaque black and white alternating with the parity of x + y. Every 2 × 2 block therefore holds
// two of each, which averages to mid grey.
Bitmap checker(int w, int h) {
    Bitmap b;
    b.width = w, b.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            b.bgra.insert(b.bgra.end(), {v, v, v, 255});
        }
    return b;
}

// 8 × 6 to 4 × 3 is an exact halving. Smooth should give about 128 in every channel, while Nearest
// may only pick existing source values, 0 or 255.
TEST(Resample, SmoothAveragesNearestDropsPixels) {
    const Bitmap src = checker(8, 6);
    auto smooth = resample(src, {4, 3}, Scaling::Smooth);
    ASSERT_TRUE(smooth);
    for (std::size_t i = 0; i < smooth->bgra.size(); i += 4) {
        EXPECT_NEAR(smooth->bgra[i], 128, 1);
        EXPECT_EQ(smooth->bgra[i + 3], 255);
    }
    auto nearest = resample(src, {4, 3}, Scaling::Nearest);
    ASSERT_TRUE(nearest);
    for (std::uint8_t v : nearest->bgra) EXPECT_TRUE(v == 0 || v == 255);

    // A flat colour stays exactly that colour at any size, up or down.
    Bitmap flat;
    flat.width = 7, flat.height = 5;
    for (int i = 0; i < 35; ++i) flat.bgra.insert(flat.bgra.end(), {12, 200, 77, 255});
    // These sizes cover reduction, the same size, enlargement and a single pixel. Smooth weights
    // must add up to exactly one in each case, or the flat colour would drift.
    for (Size s : {Size{3, 2}, Size{7, 5}, Size{50, 9}, Size{1, 1}}) {
        auto r = resample(flat, s, Scaling::Smooth);
        ASSERT_TRUE(r);
        for (std::size_t i = 0; i < r->bgra.size(); i += 4)
            ASSERT_EQ((std::vector<std::uint8_t>(r->bgra.begin() + i, r->bgra.begin() + i + 4)),
                      (std::vector<std::uint8_t>{12, 200, 77, 255}));
    }
}

// An animation's frame is drawn again only where its canvas changed: the
// part the Rescaler redraws must come out as flattening and resampling the
// whole canvas would, and the rest must not need redrawing.
TEST(Rescaler, RedrawingWhatChangedGivesWhatAWholeResampleGives) {
    // A linear congruential generator with a fixed seed, so every run draws the same canvases and
    // rectangles. Only its top byte is used.
    std::uint32_t seed = 7;
    const auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    const auto random_bitmap = [&](int w, int h) {
        Bitmap b;
        b.width = w, b.height = h, b.has_alpha = true;
        for (int i = 0; i < w * h; ++i) {
            // Each noise() call draws a fresh number. Pixels are fully transparent when the first
            // draw is below 80. Otherwise they get a random alpha or full opacity, depending on
            // the second draw.
            const std::uint8_t a = noise() < 80 ? 0 : noise() < 128 ? noise() : 255;  // every kind of alpha
            b.bgra.insert(b.bgra.end(), {noise(), noise(), noise(), a});
        }
        return b;
    };
    const Rgb slot{128, 160, 128};
    // The bitmap is taken by value, so flattening the reference copy leaves the canvas under test
    // untouched.
    const auto whole = [&](Bitmap b, Size to, Scaling scaling) {
        flatten(b, slot);
        return *resample(b, to, scaling);
    };
    struct Case {
        const char* name;
        Size from, to;
        Scaling scaling;
    };
    const Case cases[] = {
        {"reduced by an odd factor", {100, 100}, {9, 9}, Scaling::Smooth},
        {"reduced unevenly", {97, 41}, {30, 13}, Scaling::Smooth},
        {"same size", {20, 12}, {20, 12}, Scaling::Smooth},
        {"enlarged", {5, 4}, {17, 9}, Scaling::Smooth},
        {"pixels dropped", {97, 41}, {30, 13}, Scaling::Nearest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap canvas = random_bitmap(c.from.width, c.from.height);
        Rescaler rescaler(c.from, c.to, c.scaling, slot);
        // The output is pre-filled with 0xEE, so any byte the rescaler fails to write shows up as
        // a mismatch.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(c.to.width) * c.to.height * 4, 0xEE);
        const std::size_t stride = static_cast<std::size_t>(c.to.width) * 4;
        rescaler.draw(canvas, {0, 0, c.to.width, c.to.height}, out.data(), stride);
        ASSERT_EQ(whole(canvas, c.to, c.scaling).bgra, out);

        for (int step = 0; step < 40; ++step) {
            // A rectangle of new pixels, now and then reaching past the canvas.
            const int x = noise() % c.from.width, y = noise() % c.from.height;
            // Every fifth step moves x three columns left, so the rectangle can start before
            // column 0. Widths of up to 9 and heights of up to 6 can also run past the right or
            // bottom edge.
            const Rect changed{x - (step % 5 == 0 ? 3 : 0), y, 1 + noise() % 9, 1 + noise() % 6};
            const Bitmap patch = random_bitmap(changed.w, changed.h);
            for (int py = 0; py < changed.h; ++py)
                for (int px = 0; px < changed.w; ++px) {
                    const int cx = changed.x + px, cy = changed.y + py;
                    // Only pixels inside the canvas change, so reach must cope with a rectangle
                    // larger than what was actually written.
                    if (cx < 0 || cy < 0 || cx >= c.from.width || cy >= c.from.height) continue;
                    std::copy_n(patch.row(py) + px * 4, 4, canvas.row(cy) + cx * 4);
                }
            // reach must lie within the output. Redrawing only that rectangle and then matching a
            // whole resample shows that nothing outside it needed redrawing.
            const Rect reach = rescaler.reach(changed);
            ASSERT_GE(reach.x, 0);
            ASSERT_GE(reach.y, 0);
            ASSERT_LE(reach.x + reach.w, c.to.width);
            ASSERT_LE(reach.y + reach.h, c.to.height);
            rescaler.draw(canvas, reach, out.data(), stride);
            ASSERT_EQ(whole(canvas, c.to, c.scaling).bgra, out) << "step " << step;
        }
    }
}

}  // namespace
