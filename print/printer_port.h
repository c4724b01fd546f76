// SPDX-License-Identifier: GPL-3.0-or-later
// CUPS, opened when a job needs it: where a printer's output goes, as the
// progress window names it, and the job handed to the queue.
#pragma once

#include <QString>
#include <QByteArray>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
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

// Hands a PDF to CUPS as a job on `printer` (a queue's name; an instance,
// "queue/instance", goes to its queue) under `title`. `produce` makes the
// document and gives it, piece by piece, to the function it is handed,
// which sends each piece on; it answers none, or why the document could not
// be made. None when CUPS took the job; else what the print system
// answered, in its own words, as CUPS gives them ("Destination \"x\" is not
// accepting jobs."). Once `withdrawn` is set, nothing more is sent and the
// job is cancelled, if CUPS has numbered it, and the result is then of no
// meaning.
using SendPiece = std::function<std::optional<QString>(std::span<const char>)>;
std::optional<QString> submit_to_cups(const QString& printer, const QString& title,
                                      const std::vector<CupsOption>& options, const std::atomic<bool>& withdrawn,
                                      const std::function<std::optional<QString>(const SendPiece&)>& produce);

}  // namespace tovalin::print
