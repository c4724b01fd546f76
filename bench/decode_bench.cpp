// SPDX-License-Identifier: GPL-3.0-or-later
// Full decodes against decodes for a picture box (150 x 90), on real photos,
// with Qt's own scaled read (QImageReader::setScaledSize) measured in the same
// run as the reference a Qt programmer would reach for.
//
//   bench/fetch-photos
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVALIN_BUILD_BENCH=ON
//   cmake --build build-bench --target decode_bench
//   build-bench/bench/decode_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "picture/draw.h"
#include "picture/picture.h"

namespace {

using namespace tovalin::picture;

// The box size used both as the decode target and as the space box_rect fits the picture into, so
// box_preview and qt_scaled_read aim at the same output size.
constexpr Size kBox{150, 90};
constexpr Rgb kSlot{128, 160, 128};

// Each file is read at most once per run and then kept in a static map. A missing or empty file
// stays as an empty entry and is tried again on every call. References into a std::map stay valid
// as other names are added.
const std::vector<std::uint8_t>& photo(const std::string& name) {
    static std::map<std::string, std::vector<std::uint8_t>> cache;
    auto& bytes = cache[name];
    if (bytes.empty()) {
        std::ifstream in(std::string(TOVALIN_PHOTOS) + "/" + name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// Callers return at once when this is false, so a missing photo is reported as a skipped benchmark
// and no timing loop runs.
bool have(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) return true;
    state.SkipWithError("photo missing: run bench/fetch-photos");
    return false;
}

void full_decode(benchmark::State& state, const std::string& name) {
    const auto& bytes = photo(name);
    if (!have(state, bytes)) return;
    // Each iteration decodes the whole file. DoNotOptimize on the pixel buffer keeps the compiler
    // from dropping the decode as unused.
    for (auto _ : state) {
        auto image = decode(bytes);
        if (!image) state.SkipWithError("does not decode");
        benchmark::DoNotOptimize(image->pixels.bgra.data());
    }
}

// What a picture box does: decode for its size, flatten, place, scale.
void box_preview(benchmark::State& state, const std::string& name) {
    const auto& bytes = photo(name);
    if (!have(state, bytes)) return;
    DecodeOptions options;
    // Setting a target lets decode work toward the box size rather than the full picture.
    options.target = kBox;
    for (auto _ : state) {
        auto image = decode(bytes, options);
        if (!image) state.SkipWithError("does not decode");
        // The picture is flattened onto kSlot before it is scaled, so the resample runs on opaque
        // pixels.
        flatten(image->pixels, kSlot);
        // Centre mode places the picture's natural size inside kBox. Only the rectangle's width
        // and height are used, as the size to resample to.
        const Rect r = box_rect(BoxMode::Centre, kBox, image->natural);
        auto preview = resample(image->pixels, {r.w, r.h}, Scaling::Smooth);
        benchmark::DoNotOptimize(preview->bgra.data());
    }
}

void qt_scaled_read(benchmark::State& state, const std::string& name) {
    const auto& bytes = photo(name);
    if (!have(state, bytes)) return;
    // The bytes are copied into a QByteArray once, outside the loop, so only Qt's read is timed.
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    DecodeOptions options;
    options.target = kBox;
    // This decode is untimed. It only supplies the natural size, so Qt is asked for the same
    // rectangle that box_preview draws.
    const Size natural = decode(bytes, options)->natural;
    const Rect r = box_rect(BoxMode::Centre, kBox, natural);
    for (auto _ : state) {
        // A new buffer and reader are made in each iteration, so every read starts from the
        // beginning of the data.
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer);
        // Auto-transform makes Qt apply the EXIF orientation, as the program's own decode path is
        // compared against it.
        reader.setAutoTransform(true);
        reader.setScaledSize(QSize(r.w, r.h));
        QImage image = reader.read();
        if (image.isNull()) state.SkipWithError("Qt cannot read it");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void qt_full_read(benchmark::State& state, const std::string& name) {
    const auto& bytes = photo(name);
    if (!have(state, bytes)) return;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    for (auto _ : state) {
        // This is Qt's unscaled read. It is used only as the reference for the PNG.
        QImage image = QImage::fromData(data);
        if (image.isNull()) state.SkipWithError("Qt cannot read it");
        benchmark::DoNotOptimize(image.constBits());
    }
}

}  // namespace

// Each photo gets three benchmarks, timed in wall-clock milliseconds.
#define PHOTO_BENCHMARKS(label, file)                                                              \
    BENCHMARK_CAPTURE(full_decode, label, file)->Unit(benchmark::kMillisecond)->UseRealTime();    \
    BENCHMARK_CAPTURE(box_preview, label, file)->Unit(benchmark::kMillisecond)->UseRealTime();    \
    BENCHMARK_CAPTURE(qt_scaled_read, label, file)->Unit(benchmark::kMillisecond)->UseRealTime();

PHOTO_BENCHMARKS(baseline_20MP, "baseline.jpg")
PHOTO_BENCHMARKS(progressive_13MP, "progressive.jpg")
PHOTO_BENCHMARKS(progressive_13MP_made_baseline, "progressive-as-baseline.jpg")
BENCHMARK_CAPTURE(full_decode, png_20MP, "large.png")->Unit(benchmark::kMillisecond)->UseRealTime();
// The PNG is timed only as a full decode, beside Qt's full read.
BENCHMARK_CAPTURE(qt_full_read, png_20MP, "large.png")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
