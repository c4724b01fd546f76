// SPDX-License-Identifier: GPL-3.0-or-later
// What the benchmarks that drive MainWindow share: the window under the
// offscreen platform, and a drop delivered to it as the window system
// delivers one.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWindow>
#include <optional>

#include "app/windows.h"
#include "forms/input_hold.h"
#include "forms/runtime.h"
#include "forms/window.h"

namespace tovalin::bench {

// Takes the benchmark library's options, starts the program's runtime in
// `runtime` and loads MainWindow; null when it cannot be loaded.
inline forms::Window* start_main_window(std::optional<forms::Runtime>& runtime, int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    runtime.emplace(argc, argv, app::window_set);
    return runtime->load("MainWindow") ? runtime->window("MainWindow") : nullptr;
}

// A drag of `data` entering `window` over the middle of `box`, moving and
// released there, each event sent to the native window; then, once the
// file has been read and decoded away from the GUI thread and set, the box
// repaints.
inline void drop(forms::Window& window, QWidget& box, const QMimeData& data) {
    QWindow* native = window.windowHandle();
    const QPoint at = box.mapTo(&window, box.rect().center());
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, allowed, &data, Qt::LeftButton, {});
    QApplication::sendEvent(native, &enter);
    QDragMoveEvent move(at, allowed, &data, Qt::LeftButton, {});
    QApplication::sendEvent(native, &move);
    QDropEvent release(QPointF(at), allowed, &data, Qt::LeftButton, {});
    QApplication::sendEvent(native, &release);
    while (forms::user_input_held()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    box.repaint();
}

}  // namespace tovalin::bench
