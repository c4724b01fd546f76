// SPDX-License-Identifier: GPL-3.0-or-later
// What each picture of a printed page becomes in the document, read back as
// a PDF reader reads it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <memory>

#include "picture/draw.h"
#include "print/page_layout.h"
#include "print/page_pictures.h"
#include "support/exif.h"
#include "support/magick.h"

namespace tovalin::test {
namespace {

using print::PictureInPage;
using print::StreamFilter;

print::SharedBytes shared(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// The samples as a reader gets them: inflated, each row's PNG predictor
// undone, `components` samples per pixel. Empty when the stream is not
// what it must be.
std::vector<std::uint8_t> read_back(const PictureInPage& p) {
    const std::size_t row = static_cast<std::size_t>(p.stored.width) * static_cast<std::size_t>(p.components);
    std::vector<std::uint8_t> predicted((row + 1) * static_cast<std::size_t>(p.stored.height));
    uLongf size = predicted.size();
    if (uncompress(predicted.data(), &size, p.data->data(), p.data->size()) != Z_OK || size != predicted.size())
        return {};
    std::vector<std::uint8_t> out(row * static_cast<std::size_t>(p.stored.height));
    const std::size_t left = static_cast<std::size_t>(p.components);
    for (std::size_t y = 0; y < static_cast<std::size_t>(p.stored.height); ++y) {
        const std::uint8_t* in = &predicted[y * (row + 1)];
        if (in[0] != 3) return {};  // every row Average-predicted
        ++in;
        std::uint8_t* o = &out[y * row];
        const std::uint8_t* above = y ? o - row : nullptr;
        for (std::size_t i = 0; i < row; ++i) {
            const int a = i >= left ? o[i - left] : 0, b = above ? above[i] : 0;
            o[i] = static_cast<std::uint8_t>(in[i] + ((a + b) >> 1));
        }
    }
    return out;
}

// Any picture but a clean JPEG goes in as its pixels, flattened on white and
// reduced to 600 ppi of its rectangle, exactly: grey as one sample, colour
// as R, G, B.
TEST(PagePictures, OtherPicturesReadBackAsTheirReducedPixelsExactly) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string convert;
        int components;
    };
    const Case cases[] = {
        {"colour noise, half transparent", "-size 300x200 xc: +noise Random -alpha set -channel A -evaluate set 50% +channel",
         3},
        {"grey gradient", "-size 300x200 gradient:white-black -colorspace Gray", 1},
        {"BMP", "-size 300x200 xc: +noise Random -define bmp:format=bmp3", 3},
        {"denser than 600 ppi", "-size 4000x3000 xc: +noise Random", 3},
    };
    const print::PageRect rect = print::kCardLayout[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = make_with_convert(c.convert, dir / (std::string(c.name) + (c.convert.find("bmp") != std::string::npos ? ".bmp" : ".png")));
        picture::DecodeOptions options;
        options.target = print::embed_target(rect);
        auto image = picture::decode(file, options);
        ASSERT_TRUE(image);
        picture::Bitmap want = std::move(image->pixels);
        picture::flatten(want, {255, 255, 255});
        const picture::Size size = print::embedded_size({want.width, want.height}, rect);
        if (size.width != want.width || size.height != want.height)
            want = *picture::resample(want, size, picture::Scaling::Smooth);

        const auto made = print::picture_in_page({shared(file), rect}, picture::Scaling::Smooth);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->filter, StreamFilter::Flate);
        EXPECT_EQ(made->stored, (picture::Size{want.width, want.height}));
        EXPECT_LE(made->stored.width, 2022);
        EXPECT_EQ(made->components, c.components);
        EXPECT_EQ(made->orientation, 1);
        const std::vector<std::uint8_t> got = read_back(*made);
        ASSERT_FALSE(got.empty());
        std::size_t wrong = 0;
        for (int y = 0; y < want.height; ++y) {
            for (int x = 0; x < want.width; ++x) {
                const std::uint8_t* w = want.row(y) + 4 * x;
                const std::size_t at = (static_cast<std::size_t>(y) * want.width + x) * c.components;
                if (c.components == 1 ? got[at] != w[0] : got[at] != w[2] || got[at + 1] != w[1] || got[at + 2] != w[0])
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0u);
    }
}

// A JPEG that reads cleanly goes in as its file, the very bytes the slot
// holds, not a copy; one cut short goes in decoded.
TEST(PagePictures, AJpegGoesInAsTheSlotHoldsItUnlessItIsDamaged) {
    TempDir dir;
    const auto jpeg = with_exif(make_with_convert("-size 640x480 gradient:red-blue -quality 90", dir / "photo.jpg"), 6, false);
    const auto file = shared(jpeg);
    const auto made = print::picture_in_page({file, print::kCardLayout[1]}, picture::Scaling::Smooth);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->filter, StreamFilter::Dct);
    EXPECT_EQ(made->data.get(), file.get());
    EXPECT_EQ(made->stored, (picture::Size{640, 480}));
    EXPECT_EQ(made->components, 3);
    EXPECT_EQ(made->orientation, 6);

    const std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
    const auto decoded = print::picture_in_page({shared(cut), print::kCardLayout[1]}, picture::Scaling::Smooth);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->filter, StreamFilter::Flate);
    EXPECT_EQ(decoded->orientation, 1);
    EXPECT_FALSE(read_back(*decoded).empty());
}

// The pictures of a page are made in order, each in its place; what is no
// picture is none, and nothing more is begun once the job is stopped.
TEST(PagePictures, APageIsMadeInOrderAndStopsWhenAsked) {
    TempDir dir;
    std::vector<print::PagePicture> page{
        {shared(make_with_convert("-size 30x20 xc:red", dir / "a.png")), print::kCardLayout[0]},
        {shared({'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}), print::kCardLayout[1]},
        {shared(make_with_convert("-size 20x30 xc:blue -quality 90", dir / "c.jpg")), print::kCardLayout[2]},
    };
    std::atomic<bool> stop{false};
    const auto made = print::pictures_in_page(page, picture::Scaling::Smooth, stop);
    ASSERT_EQ(made.size(), 3u);
    ASSERT_TRUE(made[0]);
    EXPECT_EQ(made[0]->rect, print::kCardLayout[0]);
    EXPECT_EQ(made[0]->filter, StreamFilter::Flate);
    EXPECT_FALSE(made[1]);
    ASSERT_TRUE(made[2]);
    EXPECT_EQ(made[2]->rect, print::kCardLayout[2]);
    EXPECT_EQ(made[2]->filter, StreamFilter::Dct);

    stop = true;
    for (const auto& p : print::pictures_in_page(page, picture::Scaling::Smooth, stop)) EXPECT_FALSE(p);
}

}  // namespace
}  // namespace tovalin::test
