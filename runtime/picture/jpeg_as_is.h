// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a JPEG file can go into a printed page (a PDF, whose DCT filter
// reads baseline and progressive JPEG) as its own bytes, not decoded and
// compressed again, and how the page must read it.
#pragma once

#include "picture.h"

namespace tovalin::picture {

struct JpegAsIs {
    Size stored;      // as the file stores it, before its orientation
    int components;   // 1 grey, 3 colour (YCbCr or RGB), 4 CMYK (or YCCK)
    bool inverted;    // four components written as Adobe writes them: 255 is no ink
    int orientation;  // EXIF, 1 to 8: the page turns the picture upright
};

// A file goes in as it is when its samples are 8-bit, its codes Huffman
// (baseline, extended or progressive), it has 1, 3 or 4 components, and it
// decodes to its end without a single warning: every block of every scan
// is read (the picture made at 1/8, which reads them all). A file cut short
// or with corrupt data decodes with libjpeg's warnings, as viewers show it;
// it is refused here (BadData), so that it goes into a page decoded and no
// printer's own interpreter meets a broken stream. Unsupported for 12-bit,
// arithmetic-coded or lossless files and other component counts; the usual
// errors for what is not a JPEG or is too large.
Result<JpegAsIs> jpeg_as_is(Bytes data, const Limits& limits = {});

}  // namespace tovalin::picture
