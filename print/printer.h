// SPDX-License-Identifier: GPL-3.0-or-later
// 打印机1, the main window's printer object: the printer choice of the run,
// shared by both print buttons, the print dialog and the save dialog that
// begin a job, and the job while one is open.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <string_view>

class QWidget;

namespace tovalin::print {

class PrintJob;

// The printer accepted in the last print dialog of this run, with the copies
// accepted there. Kept in memory only: every run starts from the system's
// default printer and one copy.
struct PrinterChoice {
    QString printer_name;  // empty: the system's default printer
    bool to_file = false;  // the dialog's "Print to File" entry was the one accepted
    int copies = 1;
};

// One option of a job on a printer, named as the print system (CUPS/IPP)
// names it.
struct JobOption {
    std::string_view name, value;
};

// What every job on a printer asks for, whatever the queue's own defaults
// say. A queue can be set up (by an administrator, a desktop's printer
// settings, or the printer's own defaults) to fit every page into its
// printable area, to put two pages on a sheet, to mirror or to scale them;
// any of these prints a card at the wrong size or in the wrong place, with
// no sign that anything went wrong. The page is drawn at true size from the
// printable area, so it is asked for exactly as drawn. Everything else
// (paper, colour, duplex, copies) stays the printer's or the dialog's.
inline constexpr std::array<JobOption, 6> kTrueSizeOptions{{
    {"fit-to-page", "false"},
    {"print-scaling", "none"},
    {"number-up", "1"},
    {"page-border", "none"},
    {"mirror", "false"},
    {"scaling", "100"},
}};
// Asked for as well when the page is portrait, which it is unless the user
// turned it in the dialog (then Qt asks for landscape itself): a queue whose
// default is another orientation would turn the page.
inline constexpr JobOption kPortraitOption{"orientation-requested", "3"};

// The job's CUPS options as Qt keeps them (name, value, name, value, ...)
// with the options above set, replacing whatever the dialog or anything
// else had put there under the same names.
QStringList with_true_size_options(QStringList options, bool portrait);

class Printer : public QObject {
    Q_OBJECT

public:
    explicit Printer(QObject* parent = nullptr);
    ~Printer() override;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // The job name, in the spooler and in the progress window. Empty until
    // a print command sets it, as it does before it begins.
    void set_job_name(const QString& name) { job_name_ = name; }
    const QString& job_name() const { return job_name_; }

    // The print dialog (and the save dialog when printing to a file), then
    // the progress window, the document and its page. A fresh printer every
    // time: the printer of the run and its copies are preset, portrait is
    // asked for, everything else is the printer's own default. False, with
    // nothing printed and nothing shown, on cancel or failure. Dialogs are
    // modal over `parent`.
    bool begin(QWidget* parent);
    bool is_open() const;
    // The open job, or none.
    PrintJob* job();
    // Closes the job if it is open and lets it go. An output file that
    // could not be written, or a document the print system refused, is said
    // once, in a message box over the window the dialogs were modal over.
    void end();

    const PrinterChoice& choice() const { return choice_; }

private:
    QString job_name_;
    PrinterChoice choice_;
    std::unique_ptr<PrintJob> job_;
    QPointer<QWidget> parent_;
};

}  // namespace tovalin::print
