// SPDX-License-Identifier: GPL-3.0-or-later
// The one job of one print command: its progress window on the GUI thread,
// and the document made and handed on away from it.
#pragma once

#include <QPageLayout>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "picture/draw.h"
#include "print/page_layout.h"
#include "print/page_pictures.h"
#include "print/printer_port.h"

class QEventLoop;
class QPrinter;
class QWidget;

namespace tovalin::print {

class ProgressWindow;

// Tenths of a millimetre to device pixels at `dpi`, rounded to the nearest
// pixel. The point and the size are converted separately at the same scale,
// so a rectangle keeps its true size whatever its position.
QRect device_rect(PageRect r, double dpi_x, double dpi_y);

// Everything a job's document is made from and handed to, as values, so
// that it is made away from the GUI thread.
struct JobSettings {
    QPageLayout layout;  // the printer's paper, orientation and margins
    int resolution = 1200;
    QString title, creator;
    QString output_file;   // empty: the job goes to the printer
    QString printer_name;  // the queue, for a job on a printer
    std::vector<CupsOption> options;
    picture::Scaling scaling = picture::Scaling::Smooth;
};

// How a job ended, as the user is to learn it.
struct JobOutcome {
    // Why the output file could not be written, if it could not.
    std::optional<QString> file_failure;
    // The print system's words when it refused the document of a job on a
    // printer (a queue that does not accept jobs, say).
    std::optional<QString> spooler_refusal;
};

// Makes the page (every picture at its true size in its rectangle, from the
// printable area's corner) and hands the document on: to CUPS, or whole to
// the output file. Runs on any thread but the GUI thread's own widgets.
// Once `aborted` is set, nothing more is begun, and nothing reaches the
// spooler or the file: a job CUPS has numbered is cancelled, the output
// file is never given its name.
JobOutcome make_and_hand_on(const JobSettings& settings, std::vector<PagePicture> pictures,
                            const std::atomic<bool>& aborted);

// A job that prints to a file makes its document in memory and writes the
// file when it is done: whole under the chosen name, or not at all.
class PrintJob {
public:
    // `output_file`: the file chosen for the printer's output; empty when
    // the job goes to the printer itself.
    // `cups_options`: the job's CUPS options as Qt keeps them (name, value,
    // name, value, ...), for a job on a printer.
    PrintJob(std::unique_ptr<QPrinter> printer, QString output_file, QString destination, QWidget* parent,
             QStringList cups_options = {});
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Shows the progress window. False if the job was opened before.
    bool open();
    bool is_open() const { return state_ == State::Open; }

    // Prints `pictures`, each stretched into its rectangle as an opaque
    // copy (transparency over white), and closes the job. The page is made
    // and handed on away from the GUI thread, which meanwhile handles its
    // events: the progress window repaints, the program's other windows
    // take no input, and "中止打印" ends the job at once, with nothing
    // printed. Does nothing unless the job is open.
    void print(std::vector<PagePicture> pictures);

    // Ends the job: stops what is being made, if anything, and hides the
    // progress window. What was not handed on by then never is.
    void close();

    // Once closed: why the output file could not be written, if it could
    // not. None for a job on a printer, whose spooler reports its own.
    const std::optional<QString>& file_failure() const { return outcome_.file_failure; }
    const QString& output_file() const { return output_file_; }
    // Once closed: the print system's words when it refused the document.
    const std::optional<QString>& spooler_refusal() const { return outcome_.spooler_refusal; }
    QString printer_name() const;

private:
    // A job's life, one way only:
    //   New  --open()-->  Open  --print() handed on, close(), or "中止打印"-->  Closed
    // New: nothing shown and nothing started. Open: the progress window is
    // shown (the program's other windows take no input meanwhile), and
    // print() may be making the document. Closed: the progress window is
    // hidden, whatever is still being made is withdrawn, and the job never
    // opens again.
    enum class State { New, Open, Closed };

    JobSettings settings() const;
    std::vector<CupsOption> job_options() const;

    State state_ = State::New;
    std::unique_ptr<QPrinter> printer_;
    QString output_file_;
    QStringList cups_options_;
    QString destination_;
    QPointer<QWidget> parent_;
    // Created on open and kept until the job goes: "中止打印" closes the job
    // from inside the window's own click handler, so it is hidden then, not
    // destroyed.
    std::unique_ptr<ProgressWindow> progress_;
    // Shared with the thread that makes the document, which may outlive
    // the job when it is aborted.
    std::shared_ptr<std::atomic<bool>> aborted_ = std::make_shared<std::atomic<bool>>(false);
    // The loop print() waits in, while it waits.
    QEventLoop* waiting_ = nullptr;
    JobOutcome outcome_;
};

}  // namespace tovalin::print
