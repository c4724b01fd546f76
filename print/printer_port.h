// SPDX-License-Identifier: GPL-3.0-or-later
// Where a printer's output goes, as the progress window names it.
#pragma once

#include <QString>

namespace tovalin::print {

// The queue's device as CUPS knows it (file:/..., usb://..., socket://...)
// or, for a queue of another server, that server's queue; without any user
// name and password the address carries. Empty when CUPS cannot say.
QString port_of(const QString& printer_name);

}  // namespace tovalin::print
