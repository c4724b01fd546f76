// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/printer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

#include "print/print_job.h"
#include "print/printer_port.h"

namespace tovalin::print {

namespace {

// The print dialog of a one-page job. Without the page-range option Qt
// still lets a person expand the dialog and pick "Pages from", and a printer
// that takes page ranges turns "Pages" on when it is chosen. The range
// choices are taken away whenever the dialog is shown and whenever another
// printer is chosen, since Qt sets its widgets up again then.
//
// Its own output file goes too: with "Print to File (PDF)" chosen, Qt shows
// a path (~/<job name>.pdf), creates and removes that file on OK to see
// whether it can write there, and asks about replacing it if it exists,
// although the file the program writes is the one chosen afterwards in its
// save dialog. Qt checks the path only while its field is enabled.
class OnePageDialog : public QPrintDialog {
public:
    OnePageDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
        // Connected after Qt's own handler, so it runs after it.
        if (auto* printers = findChild<QComboBox*>(QStringLiteral("printers")))
            connect(printers, &QComboBox::currentIndexChanged, this, [this] { take_choices_away(); });
    }
    void setVisible(bool visible) override {
        QPrintDialog::setVisible(visible);
        if (visible) take_choices_away();
    }

private:
    void take_choices_away() {
        for (const char* name : {"printRange", "pagesRadioButton", "printSelection", "printCurrentPage"})
            if (auto* choice = findChild<QWidget*>(QString::fromLatin1(name))) choice->setEnabled(false);
        for (const char* name : {"lOutput", "filename", "fileBrowser"}) {
            if (auto* field = findChild<QWidget*>(QString::fromLatin1(name))) {
                field->setEnabled(false);
                field->hide();
            }
        }
    }
};

// Where the save dialog starts: the user's documents folder, else the home
// folder. Never the current folder, which is the program's own (installed,
// a folder nobody may write to).
QString proposed_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

// The output file when printing to a file; empty when cancelled.
QString ask_output_file(QWidget* parent) {
    // Qt's file dialog keeps its history, last folder and view in the
    // user's QtProject.conf when it closes, even on Cancel. The program
    // keeps no settings: Qt's own go to a folder that cannot exist.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    // Always Qt's own dialog. On a GTK desktop Qt would hand the question to
    // GTK's file chooser, made as soon as the dialog is constructed, which
    // writes the user's GTK and dconf folders and adds the chosen file to the
    // user's recently-used list.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QFileDialog dialog(parent, QStringLiteral("打印到文件"), proposed_folder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "打印输出文件 (*.prn)|*.prn|所有文件 (*.*)|*.*||" in Qt's form. Replacing
    // an existing file is asked about, as a save dialog does by default.
    dialog.setNameFilters({QStringLiteral("打印输出文件 (*.prn)"), QStringLiteral("所有文件 (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("prn"));
    dialog.selectFile(QStringLiteral("Output.prn"));
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// How Qt's CUPS print engine keeps the options of a job: a string list of
// names and values under this engine property, which its print dialog
// fills (page set, pages per sheet, the printer's own options). The key is
// Qt's own (its CUPS support has used it since Qt 5). The job hands its
// document to CUPS itself, with these options and the true-size ones, as
// Qt's engine would (PrintJob::job_options); the print tests read the
// options back from the jobs CUPS received.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

void set_option(QStringList& options, JobOption option) {
    const QString name = latin1(option.name), value = latin1(option.value);
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == name) {
            options[i + 1] = value;
            return;
        }
    }
    options << name << value;
}

}  // namespace

QStringList with_true_size_options(QStringList options, bool portrait) {
    // A list of odd length has lost its pairing; its last name goes.
    if (options.size() % 2) options.removeLast();
    for (const JobOption& option : kTrueSizeOptions) set_option(options, option);
    if (portrait) set_option(options, kPortraitOption);
    return options;
}

Printer::Printer(QObject* parent) : QObject(parent) {}

Printer::~Printer() { end(); }

bool Printer::is_open() const { return job_ && job_->is_open(); }

PrintJob* Printer::job() { return is_open() ? job_.get() : nullptr; }

bool Printer::begin(QWidget* parent) {
    end();
    // A fresh printer: whatever the last dialog changed besides the printer
    // and the copies goes back to that printer's own defaults.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (choice_.to_file) {
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else if (!choice_.printer_name.isEmpty() && !QPrinterInfo::printerInfo(choice_.printer_name).isNull()) {
        printer->setPrinterName(choice_.printer_name);
    }
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setCopyCount(std::max(1, choice_.copies));
    printer->setDocName(job_name_);

    {
        OnePageDialog dialog(printer.get(), parent);
        // No page range and no selection: the job is one page.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                          QAbstractPrintDialog::PrintCollateCopies);
        // The dialog starts on the system's default printer and makes the
        // printer native again; asked once more, it shows its file entry.
        if (choice_.to_file) printer->setOutputFormat(QPrinter::PdfFormat);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    const bool to_file = printer->outputFormat() == QPrinter::PdfFormat;
    choice_ = {to_file ? QString() : printer->printerName(), to_file, std::max(1, printer->copyCount())};

    QString destination, output_file;
    QStringList cups_options;
    if (to_file) {
        output_file = ask_output_file(parent);
        if (output_file.isEmpty()) return false;
        destination = QFileInfo(output_file).fileName();
    } else {
        destination = QStringLiteral("%1 上的 %2").arg(printer->printerName(), port_of(printer->printerName()));
        QPrintEngine* engine = printer->printEngine();
        cups_options = with_true_size_options(engine->property(kCupsOptions).toStringList(),
                                              printer->pageLayout().orientation() == QPageLayout::Portrait);
        engine->setProperty(kCupsOptions, cups_options);
    }

    // The page's origin is the top-left corner of the printable area: the
    // printer's minimum margins (from its PPD; none for a file), not Qt's
    // default 10 pt, which would shift every picture by 3.53 mm.
    const QPageLayout layout = printer->pageLayout();
    printer->setPageMargins(layout.minimumMargins(), layout.units());

    parent_ = parent;
    job_ = std::make_unique<PrintJob>(std::move(printer), output_file, destination, parent, cups_options);
    return job_->open();
}

void Printer::end() {
    if (!job_) return;
    job_->close();
    const std::unique_ptr<PrintJob> job = std::move(job_);
    if (const auto& failure = job->file_failure()) {
        // The job's own file: it is gone (or was never written), and the
        // user chose it a moment ago, so this one failure is said.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("打印到文件"),
                        QStringLiteral("无法写入打印输出文件“%1”：%2")
                            .arg(QDir::toNativeSeparators(job->output_file()), *failure),
                        QMessageBox::Ok, parent_);
        box.exec();
    }
    if (const auto& refusal = job->spooler_refusal()) {
        // The page was drawn and the progress window came and went: without
        // this the user would take the page to be printing. The slots stay
        // as they are, and the next print command starts over.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("打印"),
                        QStringLiteral("打印机“%1”没有接受打印作业：%2").arg(job->printer_name(), *refusal),
                        QMessageBox::Ok, parent_);
        box.exec();
    }
}

}  // namespace tovalin::print
