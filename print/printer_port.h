// SPDX-License-Identifier: GPL-3.0-or-later
// CUPS, opened when a job needs it: where a printer's output goes, as the
// progress window names it, and the job handed to the queue.
#pragma once

#include <QString>
#include <QByteArray>
#include <optional>
#include <vector>

namespace tovalin::print {

// The queue's device as CUPS knows it (file:/..., usb://..., socket://...)
// or, for a queue of another server, that server's queue; without any user
// name and password the address carries. Empty when CUPS cannot say.
QString port_of(const QString& printer_name);

// One option of a job, named and valued as CUPS takes it.
struct CupsOption {
    QByteArray name, value;
};

// Hands a finished PDF to CUPS as a job on `printer` (a queue's name; an
// instance, "queue/instance", goes to its queue) under `title`. None when
// CUPS took it; else what the print system answered, in its own words, as
// CUPS gives them ("Destination \"x\" is not accepting jobs.").
std::optional<QString> submit_to_cups(const QString& printer, const QString& title, const QByteArray& pdf,
                                      const std::vector<CupsOption>& options);

}  // namespace tovalin::print
