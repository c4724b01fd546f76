// SPDX-License-Identifier: GPL-3.0-or-later
// What CUPS says of a queue and of a job: where a printer's output goes, as
// the progress window names it, and whether the last job was refused.
#pragma once

#include <QString>
#include <optional>

namespace tovalin::print {

// The queue's device as CUPS knows it (file:/..., usb://..., socket://...)
// or, for a queue of another server, that server's queue; without any user
// name and password the address carries. Empty when CUPS cannot say.
QString port_of(const QString& printer_name);

// What the print system answered the last request this thread made of it,
// when that answer was a refusal: in its own words, as CUPS gives them
// ("Destination \"x\" is not accepting jobs."). None when it accepted.
// Qt hands a finished document to CUPS on the thread that ends the painter
// and keeps the answer to itself; asked right after, this is that answer.
std::optional<QString> refusal_of_last_request();

}  // namespace tovalin::print
