// SPDX-License-Identifier: GPL-3.0-or-later
// The printer output file's document catalogue: what a PDF viewer's print
// dialog starts from when the user prints the file later.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "picture/jpeg_as_is.h"

namespace tovalin::print {

// `pdf` with its catalogue saying that it is to be printed without scaling
// (/ViewerPreferences << /PrintScaling /None >>), so that a viewer's print
// dialog opens at 100 % instead of shrinking the page to the printable
// area; or, with `pdf` empty, why the document could not be read or made.
struct CatalogueResult {
    QByteArray pdf;
    QString failure;
};

// A JPEG file that goes into the document as its own bytes. The page has a
// stand-in picture in its place, `placeholder` pixels wide and one high,
// drawn where and turned as the JPEG is to be shown; its data and
// description are replaced with the file's.
struct JpegInPage {
    int placeholder;
    std::vector<std::uint8_t> bytes;
    picture::JpegAsIs as_is;
};

// The stand-in's width for the n-th JPEG of a page: wider than the stand-in
// of any other page picture could be mistaken for.
constexpr int placeholder_width(std::size_t n) { return 7919 + static_cast<int>(n); }

CatalogueResult printed_without_scaling(const QByteArray& pdf, std::span<const JpegInPage> jpegs = {});
// The JPEGs alone put in place, for a document that goes to a printer; the
// document as it is when there are none.
CatalogueResult with_jpegs_in_place(const QByteArray& pdf, std::span<const JpegInPage> jpegs);

}  // namespace tovalin::print
