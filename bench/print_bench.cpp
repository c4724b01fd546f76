// SPDX-License-Identifier: GPL-3.0-or-later
// A print command, timed from the print dialog's OK to the document handed
// over: to CUPS (through a private scheduler) or into a file. Three pages:
//   cards      three 12-megapixel JPEG photos on the card slots
//   household  two 12-megapixel JPEG photos on 图片框4 and 图片框6
//   cards_png  three 20-megapixel PNG photos on the card slots (the pictures
//              that are decoded and compressed again)
// Beside them, for reference, the JPEG photos drawn whole and lossless, as
// Qt would embed them at the device's 1200 dpi.
//
//   bench/fetch-photos
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIN_BUILD_BENCH=ON
//   cmake --build build-bench --target print_bench
//   tests/print/with-cupsd build-bench/bench/print_bench --benchmark_repetitions=5
//   (add --benchmark_report_aggregates_only=true for the medians alone)
// rss_before_MB is the program's resident memory with the pictures in their
// slots, peak_rss_MB its peak while the page was printed.
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/draw.h"
#include "picture/picture.h"
#include "print/print_command.h"
#include "print/print_job.h"
#include "print/printer.h"
#include "slots/slot_model.h"

namespace {

namespace fs = std::filesystem;
using namespace tovalin;

const fs::path kWork = fs::path(TOVALIN_BENCH_FILES);

std::vector<std::uint8_t> read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Recipe {
    const char* from;
    const char* how;
    const char* made;
};

// Pictures made once from the fetched photos, as files; none if the photos
// are missing. The files are read into the slots for each print alone, so
// that the program holds them once, as it does.
std::vector<fs::path> made_from_photos(const std::vector<Recipe>& recipes) {
    std::vector<fs::path> out;
    const fs::path src = TOVALIN_PHOTOS;
    if (!fs::exists(src / "baseline.jpg") || !fs::exists(src / "progressive.jpg")) return out;
    fs::create_directories(kWork);
    for (const Recipe& r : recipes) {
        const fs::path made_file = kWork / r.made;
        if (!fs::exists(made_file)) {
            const std::string cmd =
                "convert '" + (src / r.from).string() + "' " + r.how + " '" + made_file.string() + "'";
            if (std::system(cmd.c_str()) != 0) return {};
        }
        out.push_back(made_file);
    }
    return out;
}

// Three different 12-megapixel (4000 x 3000) JPEG photos.
const std::vector<fs::path>& photos() {
    static const std::vector<fs::path> made = made_from_photos({
        {"baseline.jpg", "-resize 4000x3000! -quality 92", "photo0.jpg"},
        {"progressive.jpg", "-resize 4000x3000! -quality 92", "photo1.jpg"},
        {"baseline.jpg", "-gravity center -crop 4000x3000+0+0 +repage -quality 92", "photo2.jpg"},
    });
    return made;
}

// Three different 20-megapixel (6028 x 3391) PNG photos.
const std::vector<fs::path>& png_photos() {
    static const std::vector<fs::path> made = made_from_photos({
        {"baseline.jpg", "-define png:compression-level=6", "photo0.png"},
        {"baseline.jpg", "-flop -define png:compression-level=6", "photo1.png"},
        {"baseline.jpg", "-flip -define png:compression-level=6", "photo2.png"},
    });
    return made;
}

enum class Page { Cards, Household, CardsPng };

// The page's pictures on their slots; false when the photos are missing.
bool set_up(slots::SlotBoard& board, Page page) {
    const auto& pics = page == Page::CardsPng ? png_photos() : photos();
    if (pics.size() != 3) return false;
    if (page == Page::Household) {
        board.set_picture(slots::SlotId::Box4, read_all(pics[0]));
        board.set_picture(slots::SlotId::Box6, read_all(pics[1]));
    } else {
        board.set_picture(slots::SlotId::Box1, read_all(pics[0]));
        board.set_picture(slots::SlotId::Box2, read_all(pics[1]));
        board.set_picture(slots::SlotId::Box3, read_all(pics[2]));
    }
    return true;
}

// The process's resident memory now, and its peak since the last
// reset_peak_rss(), in kB (Linux: VmRSS and VmHWM, reset through
// clear_refs).
long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return 0;
}
long rss_kb() { return status_kb("VmRSS:"); }
long peak_rss_kb() { return status_kb("VmHWM:"); }
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Waits until the private scheduler has finished every job, so that its
// filters do not run during the next measurement.
void wait_for_idle_cups() {
    for (int i = 0; i < 1200; ++i) {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n, jobs);
        if (n <= 0) return;
        QThread::msleep(50);
    }
}

// The size of the last job CUPS took, in bytes (CUPS counts kilobytes).
double last_job_bytes() {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int last = -1;
    for (int i = 0; i < n; ++i)
        if (last < 0 || jobs[i].id > jobs[last].id) last = i;
    const double bytes = last < 0 ? 0 : jobs[last].size * 1024.0;
    cupsFreeJobs(n, jobs);
    return bytes;
}

// One print command with its dialogs answered; returns the seconds from the
// print dialog's OK to the end of the command.
double one_print(const slots::SlotAccess& board, slots::SlotGroup group, bool to_file, const fs::path& file) {
    print::Printer printer;
    QElapsedTimer ok;
    std::function<void()> poll;
    // The polls end with this command: none is left to run in the next.
    QObject polls;
    poll = [&] {
        QTimer::singleShot(5, &polls, poll);
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QPrintDialog*>(modal); d && d->isVisible()) {
            if (to_file) {
                d->findChild<QComboBox*>(QStringLiteral("printers"))->setCurrentIndex(
                    d->findChild<QComboBox*>(QStringLiteral("printers"))->count() - 1);
            }
            ok.start();
            d->accept();
        } else if (auto* f = qobject_cast<QFileDialog*>(modal); f && f->isVisible()) {
            f->selectFile(QString::fromStdString(file.string()));
            static_cast<QDialog*>(f)->accept();
        }
    };
    QTimer::singleShot(5, &polls, poll);
    print::print_group(printer, board, group);
    return ok.isValid() ? ok.nsecsElapsed() / 1e9 : 0;
}

void print_command(benchmark::State& state, Page page, bool to_file) {
    if (!to_file && std::getenv("WITH_CUPSD_SKIP")) return state.SkipWithError("no private CUPS: run under tests/print/with-cupsd");
    if (!to_file && !std::getenv("CUPS_SERVER")) return state.SkipWithError("run under tests/print/with-cupsd");
    slots::SlotBoard board;
    if (!set_up(board, page)) return state.SkipWithError("photos missing: run bench/fetch-photos");
    const auto group = page == Page::Household ? slots::SlotGroup::HouseholdGroup : slots::SlotGroup::CardGroup;
    double files = 0;
    for (const slots::SlotId id : slots::slots_of(group)) files += static_cast<double>(board.picture(id).size());
    const long rss_before = rss_kb();
    long peak = 0;
    const fs::path file = kWork / "out.prn";
    double size = 0;
    for (auto _ : state) {
        if (!to_file) wait_for_idle_cups();
        fs::remove(file);  // no question about replacing it
        reset_peak_rss();
        const double seconds = one_print(board, group, to_file, file);
        peak = std::max(peak, peak_rss_kb());
        if (seconds <= 0) return state.SkipWithError("the print dialog was not shown");
        state.SetIterationTime(seconds);
        size = to_file ? static_cast<double>(fs::file_size(file)) : last_job_bytes();
    }
    if (!to_file) wait_for_idle_cups();
    state.counters["spooled_MB"] = size / 1e6;
    state.counters["files_MB"] = files / 1e6;
    state.counters["peak_rss_MB"] = peak / 1024.0;
    state.counters["rss_before_MB"] = rss_before / 1024.0;
}

// For comparison only: the three photos decoded whole and embedded lossless
// at their own size, as Qt does when given them at 1200 dpi.
void whole_photos_lossless(benchmark::State& state) {
    const auto& pics = photos();
    if (pics.size() != 3) return state.SkipWithError("photos missing: run bench/fetch-photos");
    double size = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(QString::fromStdString((kWork / "whole.pdf").string()));
        printer.setPageMargins({});
        QPainter painter(&printer);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        for (std::size_t i = 0; i < 3; ++i) {
            auto image = picture::decode(read_all(pics[i]));
            const QImage q(image->pixels.bgra.data(), image->pixels.width, image->pixels.height,
                           static_cast<qsizetype>(image->pixels.stride()), QImage::Format_RGB32);
            painter.drawImage(print::device_rect(print::kCardLayout[i], 1200, 1200), q);
        }
        painter.end();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        size = static_cast<double>(fs::file_size(kWork / "whole.pdf"));
    }
    state.counters["spooled_MB"] = size / 1e6;
}

BENCHMARK_CAPTURE(print_command, cards/to_cups, Page::Cards, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(print_command, cards/to_file, Page::Cards, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(print_command, household/to_cups, Page::Household, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(print_command, household/to_file, Page::Household, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(print_command, cards_png/to_cups, Page::CardsPng, false)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(print_command, cards_png/to_file, Page::CardsPng, true)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(whole_photos_lossless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
