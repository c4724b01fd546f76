// SPDX-License-Identifier: GPL-3.0-or-later
// The one job of one print command: the document and its page on the
// printer (or made for the output file), and how each picture is embedded
// at its true size.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "picture/jpeg_as_is.h"
#include "picture/picture.h"
#include "print/page_layout.h"
#include "print/pdf_catalogue.h"
#include "print/printer_port.h"

class QBuffer;
class QPagedPaintDevice;
class QPainter;
class QPdfWriter;
class QPrinter;
class QWidget;

namespace tovalin::print {

class ProgressWindow;

// Tenths of a millimetre to device pixels at `dpi`, rounded to the nearest
// pixel. The point and the size are converted separately at the same scale,
// so a rectangle keeps its true size whatever its position.
QRect device_rect(PageRect r, double dpi_x, double dpi_y);

// Pictures are embedded at no more than this many pixels per inch of paper.
// A denser picture is reduced to it before embedding. The reason is the
// spooled job: Qt's PDF engine compresses lossless pictures with zlib, so a
// 12-megapixel photo costs a second of deflate and 20 MB of spool, while at
// 600 ppi the same card is 2.6 megapixels. Nothing is lost on paper: 600 ppi
// is an office printer's own resolution and finer than the eye resolves at
// reading distance. A sparser picture is embedded at its own size and the
// page scales it.
inline constexpr double kEmbedPpi = 600;

// The size a picture of `natural` size is decoded for and embedded at, when
// it is printed into `r`: each side at most the rectangle's side at
// kEmbedPpi, never more than the picture has.
picture::Size embedded_size(picture::Size natural, PageRect r);
// The decoder's target for `r`: the rectangle at kEmbedPpi.
picture::Size embed_target(PageRect r);

// A job that prints to a file makes its document in memory and writes the
// file when it closes: whole under the chosen name, or not at all.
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

    // Shows the progress window, then starts the document and its page.
    // False, with the progress window gone again, if the document cannot
    // be started or the job was opened before.
    bool open();
    bool is_open() const { return state_ == State::Open; }

    // Where `r` lies in device pixels, from the top-left corner of the
    // printable area.
    QRect device_rect(PageRect r) const;

    // Stretches the whole picture into `r` as an opaque copy: what lies
    // beneath is replaced, transparency goes over white. Does nothing
    // unless the job is open.
    void draw(picture::Bitmap bitmap, PageRect r);

    // Whether a JPEG that jpeg_as_is() takes goes into this job's document
    // as its own bytes (draw_as_is): it does while the job is open. Such a picture is neither decoded nor compressed again: a photo
    // costs no time and no more than its file.
    bool takes_jpegs_as_they_are() const { return state_ == State::Open; }
    // Stretches the JPEG into `r`, upright by its orientation, as draw()
    // does a decoded picture.
    void draw_as_is(std::vector<std::uint8_t> jpeg, const picture::JpegAsIs& as_is, PageRect r);

    // Ends the page and the document (the spooler takes it, or the file is
    // written) and closes the progress window. Does nothing to a job that
    // is not open but hide its progress window.
    void close();

    // Once closed: why the output file could not be written, if it could
    // not. None for a job on a printer, whose spooler reports its own.
    const std::optional<QString>& file_failure() const { return file_failure_; }
    const QString& output_file() const { return output_file_; }
    // Once closed: the print system's words when it refused the document
    // of a job on a printer (a queue that does not accept jobs, say).
    const std::optional<QString>& spooler_refusal() const { return spooler_refusal_; }
    QString printer_name() const;

private:
    // A job's life, one way only:
    //   New  --open()-->  Open  --close(), or "中止打印"-->  Closed
    //   New  --open() that cannot start the document-->  Closed
    // New: nothing shown and nothing started. Open: the painter is active
    // on the printer (or on the document made for the output file), which
    // means the document and its only page are started, and the progress
    // window is shown (the program's other windows take no input
    // meanwhile). Closed: the painter has ended, the progress window is
    // hidden, and the job never opens again.
    enum class State { New, Open, Closed };

    QPagedPaintDevice& device() const;
    CatalogueResult finished_document();
    void write_output_file();
    void hand_to_spooler();
    std::vector<CupsOption> job_options() const;

    State state_ = State::New;
    std::unique_ptr<QPrinter> printer_;
    QString output_file_;
    QStringList cups_options_;
    // The document while it is made.
    std::unique_ptr<QBuffer> document_;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    QString destination_;
    QPointer<QWidget> parent_;
    // Created on open and kept until the job goes: "中止打印" closes the job
    // from inside the window's own click handler, so it is hidden then, not
    // destroyed.
    std::unique_ptr<ProgressWindow> progress_;
    std::optional<QString> file_failure_;
    std::optional<QString> spooler_refusal_;
    // The JPEGs drawn as they are, in the order drawn: the document gets
    // their bytes when it is written.
    std::vector<JpegInPage> jpegs_;
};

}  // namespace tovalin::print
