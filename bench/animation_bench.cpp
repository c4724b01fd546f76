// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of an animation in a picture box: a GIF dropped on a slot of the
// real MainWindow (offscreen), then played through every frame, with the
// process's resident memory read before the drop, at its peak from the
// drop to the last frame, and after. The peak is reset before each drop
// (/proc/self/clear_refs), so each figure belongs to its own file.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIN_BUILD_BENCH=ON
//   cmake --build build-bench --target animation_bench
//   build-bench/bench/animation_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The files, made into the build folder on the first run: 10,000 frames of
// one pixel on a 1000 x 1000 screen, 10 ms each (230 KB), a single
// 1000 x 1000 image for comparison, and ten images that each cover the
// whole screen (the time per frame, divided by ten, is what each step of
// such an animation costs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMimeData>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "main_window_bench.h"
#include "forms/picture_box.h"
#include "forms/window.h"
#include "support/many_frames_gif.h"

namespace {

namespace fs = std::filesystem;
using namespace tovalin;

forms::Window* g_window = nullptr;

// A field of /proc/self/status, in MiB.
double status_mib(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream words(line.substr(field.size() + 1));
            double kib = 0;
            words >> kib;
            return kib / 1024;
        }
    return -1;
}

// Starts the peak (VmHWM) again from what is resident now.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

fs::path many_frames() {
    const fs::path out = fs::path(TOVALIN_BENCH_FILES) / "10000-frames-1000x1000.gif";
    if (!fs::exists(out)) {
        fs::create_directories(out.parent_path());
        const auto bytes = test::many_frames_gif(10000, 1000);
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    return out;
}

fs::path single_frame() {
    const fs::path out = fs::path(TOVALIN_BENCH_FILES) / "1-frame-1000x1000.gif";
    if (!fs::exists(out)) {
        fs::create_directories(out.parent_path());
        const std::string cmd = "convert -size 1000x1000 gradient:red-navy -colors 256 '" + out.string() + "'";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return out;
}

// Ten images that each cover the whole 1000 x 1000 screen: every step
// composites and redraws the whole screen, the dearest case per frame.
fs::path full_frames() {
    const fs::path out = fs::path(TOVALIN_BENCH_FILES) / "10-full-frames-1000x1000.gif";
    if (!fs::exists(out)) {
        fs::create_directories(out.parent_path());
        std::string frames;
        for (int i = 0; i < 5; ++i) frames += " gradient:red-navy gradient:yellow-green";
        const std::string cmd = "convert -delay 4 -size 1000x1000" + frames + " -colors 256 '" + out.string() + "'";
        if (std::system(cmd.c_str()) != 0) return {};
    }
    return out;
}

void drop(forms::PictureBox& box, const fs::path& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    bench::drop(*g_window, box, data);
}

void drop_and_play(benchmark::State& state, const fs::path& file) {
    if (file.empty()) {
        state.SkipWithError("the file could not be made");
        return;
    }
    auto& box = *g_window->control<forms::PictureBox>("图片框2");
    double before = 0, peak = 0, after = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        box.set_picture(std::vector<std::uint8_t>{});
        QApplication::processEvents();
        before = status_mib("VmRSS");
        reset_peak();
        drop(box, file);
        // Every frame once, as the timer would show them, and round to the first.
        frames = box.frame_count();
        for (std::size_t i = 0; i < frames; ++i) box.show_next_frame();
        box.repaint();
        peak = status_mib("VmHWM");
        after = status_mib("VmRSS");
        if (frames > 1 && box.frame() != 0) state.SkipWithError("the animation did not come round");
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_MiB"] = peak;
    state.counters["rss_after_MiB"] = after;
    state.counters["frames"] = static_cast<double>(frames);
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<forms::Runtime> runtime;
    g_window = bench::start_main_window(runtime, argc, argv);
    if (!g_window) return 1;

    benchmark::RegisterBenchmark("drop_and_play/gif_1_frame_1000x1000", drop_and_play, single_frame())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("drop_and_play/gif_10000_frames_1000x1000", drop_and_play, many_frames())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("drop_and_play/gif_10_full_frames_1000x1000", drop_and_play, full_frames())
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
