// SPDX-License-Identifier: GPL-3.0-or-later
// The printer output file's document catalogue: what a PDF viewer's print
// dialog starts from when the user prints the file later.
#pragma once

#include <QByteArray>
#include <QString>

namespace tovalin::print {

// `pdf` with its catalogue saying that it is to be printed without scaling
// (/ViewerPreferences << /PrintScaling /None >>), so that a viewer's print
// dialog opens at 100 % instead of shrinking the page to the printable
// area; or, with `pdf` empty, why the document could not be read or made.
struct CatalogueResult {
    QByteArray pdf;
    QString failure;
};
CatalogueResult printed_without_scaling(const QByteArray& pdf);

}  // namespace tovalin::print
