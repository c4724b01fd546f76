// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_job.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <QTransform>
#include <algorithm>
#include <cmath>

#include "picture/draw.h"
#include "print/pdf_catalogue.h"
#include "print/printer_port.h"
#include "print/progress_window.h"
#include "print/whole_file.h"

namespace tovalin::print {

namespace {

constexpr double kUnitsPerInch = 254;  // tenths of a millimetre

int to_pixels(std::int32_t units, double dpi) { return static_cast<int>(std::lround(units * dpi / kUnitsPerInch)); }

picture::Scaling print_scaling() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return picture::scaling_for_depth(screen ? screen->depth() : 32);
}

}  // namespace

QRect device_rect(PageRect r, double dpi_x, double dpi_y) {
    return {to_pixels(r.x, dpi_x), to_pixels(r.y, dpi_y), to_pixels(r.w, dpi_x), to_pixels(r.h, dpi_y)};
}

picture::Size embed_target(PageRect r) {
    const QRect d = device_rect(r, kEmbedPpi, kEmbedPpi);
    return {d.width(), d.height()};
}

picture::Size embedded_size(picture::Size natural, PageRect r) {
    const picture::Size t = embed_target(r);
    return {std::min(natural.width, t.width), std::min(natural.height, t.height)};
}

PrintJob::PrintJob(std::unique_ptr<QPrinter> printer, QString output_file, QString destination, QWidget* parent,
                   QStringList cups_options)
    : printer_(std::move(printer)),
      output_file_(std::move(output_file)),
      cups_options_(std::move(cups_options)),
      destination_(std::move(destination)),
      parent_(parent) {}

PrintJob::~PrintJob() { close(); }

QPagedPaintDevice& PrintJob::device() const {
    if (writer_) return *writer_;
    return *printer_;
}

bool PrintJob::open() {
    if (state_ != State::New) return false;
    state_ = State::Closed;  // until the page is started
    progress_ = std::make_unique<ProgressWindow>(printer_->docName(), destination_, [this] { close(); }, parent_);
    progress_->show();
    {
        // The document is made in memory, with the page, resolution and name
        // the printer has: a file's, where writing cannot fail halfway; a
        // printer's, to be handed to CUPS whole once its pictures are in.
        document_ = std::make_unique<QBuffer>();
        document_->open(QIODevice::WriteOnly);
        writer_ = std::make_unique<QPdfWriter>(document_.get());
        writer_->setPageLayout(printer_->pageLayout());
        writer_->setResolution(printer_->resolution());
        writer_->setTitle(printer_->docName());
        writer_->setCreator(printer_->creator());
    }
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&device())) {
        progress_->hide();
        return false;
    }
    // Qt's PDF engine would otherwise re-encode every picture as JPEG, which
    // blurs the fine print of a scan.
    painter_->setRenderHint(QPainter::LosslessImageRendering);
    state_ = State::Open;
    return true;
}

QRect PrintJob::device_rect(PageRect r) const {
    const QPagedPaintDevice& d = device();
    return print::device_rect(r, d.logicalDpiX(), d.logicalDpiY());
}

void PrintJob::draw(picture::Bitmap bitmap, PageRect r) {
    if (state_ != State::Open || bitmap.empty()) return;
    picture::flatten(bitmap, {255, 255, 255});
    const picture::Size size = embedded_size({bitmap.width, bitmap.height}, r);
    if (size.width != bitmap.width || size.height != bitmap.height) {
        // Reduced, never enlarged: a small picture is scaled by the page.
        if (auto reduced = picture::resample(bitmap, size, print_scaling())) bitmap = std::move(*reduced);
    }
    // Opaque after flattening: RGB32 has the same bytes as BGRA and tells the
    // PDF engine that there is no alpha to embed.
    const QImage image(bitmap.bgra.data(), bitmap.width, bitmap.height, static_cast<qsizetype>(bitmap.stride()),
                       QImage::Format_RGB32);
    painter_->drawImage(QRectF(device_rect(r)), image, QRectF(0, 0, bitmap.width, bitmap.height));
}

namespace {

// Where the stored picture's corners go in the upright one, for each EXIF
// orientation: the stored unit square's (u, v) lands at
// (m11 u + m21 v + dx, m12 u + m22 v + dy) of the upright unit square.
QTransform upright(int orientation) {
    switch (orientation) {
        case 2: return {-1, 0, 0, 1, 1, 0};   // mirrored left to right
        case 3: return {-1, 0, 0, -1, 1, 1};  // turned half round
        case 4: return {1, 0, 0, -1, 0, 1};   // mirrored top to bottom
        case 5: return {0, 1, 1, 0, 0, 0};    // mirrored along the diagonal
        case 6: return {0, 1, -1, 0, 1, 0};   // to be turned a quarter clockwise
        case 7: return {0, -1, -1, 0, 1, 1};  // mirrored along the other diagonal
        case 8: return {0, -1, 1, 0, 0, 1};   // to be turned a quarter anticlockwise
        default: return {};
    }
}

}  // namespace

void PrintJob::draw_as_is(std::vector<std::uint8_t> jpeg, const picture::JpegAsIs& as_is, PageRect r) {
    if (!takes_jpegs_as_they_are()) return;
    const int width = placeholder_width(jpegs_.size());
    // The stand-in: its own size tells it apart in the document, where the
    // file's bytes take its place when the document is written.
    QImage stand_in(width, 1, QImage::Format_RGB32);
    stand_in.fill(Qt::white);
    const QRectF place(device_rect(r));
    const QTransform to_place = QTransform::fromScale(place.width(), place.height()) *
                                QTransform::fromTranslate(place.x(), place.y());
    painter_->save();
    painter_->setTransform(upright(as_is.orientation) * to_place, true);
    painter_->drawImage(QRectF(0, 0, 1, 1), stand_in, QRectF(0, 0, width, 1));
    painter_->restore();
    jpegs_.push_back({width, std::move(jpeg), as_is});
}

void PrintJob::close() {
    if (state_ == State::Open) {
        state_ = State::Closed;
        painter_->end();
        if (!output_file_.isEmpty())
            write_output_file();
        else
            hand_to_spooler();
    }
    if (progress_) progress_->hide();
}

QString PrintJob::printer_name() const { return printer_->printerName(); }

// What Qt's own CUPS support would ask for the job: the paper, the copies
// and their collation, the sides, landscape, then the options the dialog
// and the printer object set, which the program's true-size options are.
std::vector<CupsOption> PrintJob::job_options() const {
    std::vector<CupsOption> options;
    const QPageLayout layout = printer_->pageLayout();
    options.push_back({"media", layout.pageSize().key().toUtf8()});
    const int copies = printer_->copyCount();
    if (copies > 1) {
        options.push_back({"copies", QByteArray::number(copies)});
        if (printer_->collateCopies()) options.push_back({"Collate", "True"});
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    switch (printer_->duplex()) {
        case QPrinter::DuplexNone: options.push_back({"sides", "one-sided"}); break;
        case QPrinter::DuplexAuto:
            options.push_back({"sides", portrait ? "two-sided-long-edge" : "two-sided-short-edge"});
            break;
        case QPrinter::DuplexLongSide: options.push_back({"sides", "two-sided-long-edge"}); break;
        case QPrinter::DuplexShortSide: options.push_back({"sides", "two-sided-short-edge"}); break;
    }
    if (!portrait) options.push_back({"landscape", ""});
    for (qsizetype i = 0; i + 1 < cups_options_.size(); i += 2)
        options.push_back({cups_options_[i].toUtf8(), cups_options_[i + 1].toUtf8()});
    return options;
}

// The document as it goes out: its writer ended, its JPEGs in place, and,
// for a file, marked to be printed unscaled.
CatalogueResult PrintJob::finished_document() {
    writer_.reset();
    const QByteArray document = document_->data();
    document_.reset();
    CatalogueResult made =
        output_file_.isEmpty() ? with_jpegs_in_place(document, jpegs_) : printed_without_scaling(document, jpegs_);
    jpegs_.clear();
    return made;
}

void PrintJob::hand_to_spooler() {
    const CatalogueResult made = finished_document();
    if (!made.failure.isEmpty()) {
        spooler_refusal_ = made.failure;
        return;
    }
    spooler_refusal_ = submit_to_cups(printer_->printerName(), printer_->docName(), made.pdf, job_options());
}

// The file takes its name only once it is complete and on the disk: a full
// disk, a folder that went or turned read-only leave no cut-off file behind,
// and a file of that name that was there stays as it was.
void PrintJob::write_output_file() {
    const CatalogueResult marked = finished_document();
    if (!marked.failure.isEmpty()) {
        file_failure_ = marked.failure;
        return;
    }
    file_failure_ = write_whole_file(output_file_, marked.pdf);
}

}  // namespace tovalin::print
