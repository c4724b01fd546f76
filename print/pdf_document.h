// SPDX-License-Identifier: GPL-3.0-or-later
// The printed document as it leaves the program: its pictures put in place
// of the stand-ins the page was drawn with, its catalogue, and where it goes.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "print/page_pictures.h"

namespace tovalin::print {

// Takes the finished document piece by piece, in order, as it is written:
// none, or why it can take no more (the rest of the document then goes
// nowhere).
using PieceSink = std::function<std::optional<QString>(std::span<const char>)>;

// The n-th picture's stand-in is this many pixels wide: its width tells it
// apart in the document from the other pictures' and from any image the
// page's drawing could hold.
constexpr int placeholder_width(std::size_t n) { return 7919 + static_cast<int>(n); }

// Finishes `pdf`, a document as Qt's PDF engine made it, whose page has a
// stand-in picture for each of `pictures`: placeholder_width(n) pixels wide
// and one high, drawn where and turned as the n-th picture is to be shown.
// Each stand-in's data and description are replaced with the picture's,
// whose data `pictures` then let go. With `unscaled`
// the catalogue says that the document is to be printed without scaling
// (/ViewerPreferences << /PrintScaling /None >>), so that a viewer's print
// dialog opens at 100 % instead of shrinking the page to the printable
// area. The document goes to `send` as it is written, so that it is held
// once: the data of each picture is let go as soon as libqpdf has its copy.
// None when the document went out whole; else why it could not be read or
// made, or what `send` answered.
std::optional<QString> finish_document(const QByteArray& pdf, std::span<PictureInPage> pictures, bool unscaled,
                                       const PieceSink& send);

}  // namespace tovalin::print
