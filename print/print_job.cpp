// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/print_job.h"

#include <QBuffer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <QTransform>

#include "forms/background.h"
#include "print/pdf_document.h"
#include "print/progress_window.h"
#include "print/whole_file.h"

namespace tovalin::print {

namespace {

picture::Scaling print_scaling() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return picture::scaling_for_depth(screen ? screen->depth() : 32);
}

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

// The n-th picture's stand-in, stretched into its rectangle and turned
// upright by its orientation. Its own size tells it apart in the document,
// where the picture's data takes its place when the document is finished;
// Qt's engine never sees the picture itself, so nothing is compressed
// twice.
void draw_stand_in(QPainter& painter, std::size_t n, const PictureInPage& picture, int resolution) {
    const int width = placeholder_width(n);
    QImage stand_in(width, 1, QImage::Format_RGB32);
    stand_in.fill(Qt::white);
    const QRectF place(device_rect(picture.rect, resolution, resolution));
    const QTransform to_place =
        QTransform::fromScale(place.width(), place.height()) * QTransform::fromTranslate(place.x(), place.y());
    painter.save();
    painter.setTransform(upright(picture.orientation) * to_place, true);
    painter.drawImage(QRectF(0, 0, 1, 1), stand_in, QRectF(0, 0, width, 1));
    painter.restore();
}

// The page as Qt's PDF engine makes it, with the paper, margins, resolution
// and name of the printer: each picture a stand-in. Empty if the engine
// cannot start the document.
QByteArray page_with_stand_ins(const JobSettings& settings, const std::vector<PictureInPage>& pictures) {
    QByteArray page;
    QBuffer buffer(&page);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(settings.layout);
    writer.setResolution(settings.resolution);
    writer.setTitle(settings.title);
    writer.setCreator(settings.creator);
    QPainter painter;
    if (!painter.begin(&writer)) return {};
    for (std::size_t n = 0; n < pictures.size(); ++n) draw_stand_in(painter, n, pictures[n], settings.resolution);
    painter.end();
    return page;
}

}  // namespace

QRect device_rect(PageRect r, double dpi_x, double dpi_y) {
    return {to_pixels(r.x, dpi_x), to_pixels(r.y, dpi_y), to_pixels(r.w, dpi_x), to_pixels(r.h, dpi_y)};
}

JobOutcome make_and_hand_on(const JobSettings& settings, std::vector<PagePicture> pictures,
                            const std::atomic<bool>& aborted) {
    JobOutcome outcome;
    std::vector<PictureInPage> in_page;
    for (auto& made : pictures_in_page(std::move(pictures), settings.scaling, aborted))
        if (made) in_page.push_back(std::move(*made));
    if (aborted.load()) return outcome;
    const QByteArray page = page_with_stand_ins(settings, in_page);
    // A document that cannot be started is not said, as a job that cannot
    // begin is not.
    if (page.isEmpty() || aborted.load()) return outcome;
    if (!settings.output_file.isEmpty()) {
        outcome.file_failure = write_whole_file(
            settings.output_file,
            [&](int fd) {
                return finish_document(page, in_page, true, [fd](std::span<const char> piece) {
                    return write_all(fd, piece);
                });
            },
            [&] { return !aborted.load(); }, QStringLiteral("aborted"));
    } else {
        outcome.spooler_refusal =
            submit_to_cups(settings.printer_name, settings.title, settings.options, aborted, [&](const SendPiece& send) {
                return finish_document(page, in_page, false, send);
            });
    }
    // What an aborted job meets on its way out is not the user's concern.
    if (aborted.load()) return {};
    return outcome;
}

PrintJob::PrintJob(std::unique_ptr<QPrinter> printer, QString output_file, QString destination, QWidget* parent,
                   QStringList cups_options)
    : printer_(std::move(printer)),
      output_file_(std::move(output_file)),
      cups_options_(std::move(cups_options)),
      destination_(std::move(destination)),
      parent_(parent) {}

PrintJob::~PrintJob() { close(); }

bool PrintJob::open() {
    if (state_ != State::New) return false;
    progress_ = std::make_unique<ProgressWindow>(printer_->docName(), destination_, [this] { close(); }, parent_);
    progress_->show();
    state_ = State::Open;
    return true;
}

void PrintJob::print(std::vector<PagePicture> pictures) {
    if (state_ != State::Open) return;
    QEventLoop loop;
    waiting_ = &loop;
    {
        // What the document's thread hands back goes nowhere once this
        // returns: after "中止打印" it may still be finishing a picture.
        QObject hand_back;
        forms::run_in_background<JobOutcome>(
            hand_back,
            [job_settings = settings(), pictures = std::move(pictures), aborted = aborted_]() mutable {
                return make_and_hand_on(job_settings, std::move(pictures), *aborted);
            },
            [this, &loop](JobOutcome outcome) {
                outcome_ = std::move(outcome);
                loop.quit();
            });
        loop.exec();
    }
    waiting_ = nullptr;
    // Handed on, or closed meanwhile by "中止打印".
    state_ = State::Closed;
    if (progress_) progress_->hide();
}

void PrintJob::close() {
    if (state_ == State::Open) {
        state_ = State::Closed;
        aborted_->store(true);
    }
    if (waiting_) waiting_->quit();
    if (progress_) progress_->hide();
}

QString PrintJob::printer_name() const { return printer_->printerName(); }

JobSettings PrintJob::settings() const {
    JobSettings settings;
    settings.layout = printer_->pageLayout();
    settings.resolution = printer_->resolution();
    settings.title = printer_->docName();
    settings.creator = printer_->creator();
    settings.output_file = output_file_;
    settings.printer_name = printer_->printerName();
    if (output_file_.isEmpty()) settings.options = job_options();
    settings.scaling = print_scaling();
    return settings;
}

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

}  // namespace tovalin::print
