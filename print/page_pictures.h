// SPDX-License-Identifier: GPL-3.0-or-later
// How each picture of a printed page goes into the document: a JPEG as its
// file holds it, anything else decoded for its rectangle and compressed
// losslessly. Made away from the GUI thread, the pictures of a page side by
// side; nothing here touches the window toolkit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "picture/draw.h"
#include "picture/picture.h"
#include "print/page_layout.h"

namespace tovalin::print {

// Pictures are embedded at no more than this many pixels per inch of paper.
// A denser picture is reduced to it before embedding: at 600 ppi a card is
// 2.6 megapixels where a phone's photo has 12, and nothing is lost on paper,
// since 600 ppi is an office printer's own resolution and finer than the eye
// resolves at reading distance. A sparser picture is embedded at its own
// size and the page scales it. JPEGs that go in as they are keep their own
// size: they cost no more than their files.
inline constexpr double kEmbedPpi = 600;

// The decoder's target for `r`: the rectangle at kEmbedPpi.
picture::Size embed_target(PageRect r);
// The size a decoded picture of `natural` size is embedded at in `r`: each
// side at most the rectangle's side at kEmbedPpi, never more than the
// picture has.
picture::Size embedded_size(picture::Size natural, PageRect r);

// A picture's bytes, shared with the slot that holds them: a page of
// large pictures is never held twice.
using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// A picture as it waits in its slot (never none), and where it goes on the
// page.
struct PagePicture {
    SharedBytes file;
    PageRect rect;
};

// How the document's image stream holds its samples.
enum class StreamFilter { Dct, Flate };

// One picture's image data as the document carries it.
struct PictureInPage {
    PageRect rect;
    StreamFilter filter = StreamFilter::Flate;
    // The JPEG file itself, or 8-bit samples (grey or RGB, rows top to
    // bottom, each row led by its PNG filter byte) in a zlib stream.
    SharedBytes data;
    picture::Size stored;  // of the samples, before the orientation
    int components = 3;    // 1 grey, 3 RGB (or YCbCr), 4 CMYK (or YCCK)
    bool inverted = false; // four components as Adobe writes them: 255 is no ink
    int orientation = 1;   // EXIF, 1 to 8; a decoded picture is upright already
};

// What `picture` becomes in the document, or none when it is no picture
// (nothing is printed in its rectangle). A JPEG that jpeg_as_is() takes goes
// in as its file; anything else is decoded for its rectangle, flattened on
// white, reduced to embedded_size() and deflated, grey as one component.
std::optional<PictureInPage> picture_in_page(PagePicture picture, picture::Scaling scaling);

// The same for every picture of a page, in order, each on a thread of its
// own. Once `stop` is set no further picture is begun; those not made are
// none.
std::vector<std::optional<PictureInPage>> pictures_in_page(std::vector<PagePicture> pictures,
                                                           picture::Scaling scaling, const std::atomic<bool>& stop);

}  // namespace tovalin::print
