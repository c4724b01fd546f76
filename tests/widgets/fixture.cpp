// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <array>
#include <memory>

#include "app/main_window.h"
#include "app/picture_windows.h"
#include "forms/controls.h"
#include "forms/input_hold.h"

namespace tovalin::test {

namespace {

using namespace forms;

// Set by start_runtime and cleared by stop_runtime. runtime() dereferences it, so it may only be
// called between the two.
std::unique_ptr<Runtime> the_runtime;

// When Probe's Created event fires, this records whether every control and component in its table
// can already be found by name, whether the window is still hidden, and whether each control is
// visible relative to the window. Each &= chain turns its flag false on the first failing name.
void probe_created(EventArgs& e) {
    Log& l = log();
    ++l.probe_created;
    l.all_controls_existed = true;
    for (const Control& c : e.window.table().controls) l.all_controls_existed &= e.window.find(c.name) != nullptr;
    for (const Component& c : e.window.table().components) l.all_controls_existed &= e.window.find(c.name) != nullptr;
    l.window_was_hidden = !e.window.isVisible();
    l.controls_were_shown = true;
    for (const Control& c : e.window.table().controls)
        l.controls_were_shown &= static_cast<QWidget*>(e.window.find(c.name))->isVisibleTo(&e.window);
    l.entries.push_back("Probe created");
}

// Logs before and after the load, so a test can place the load's return among Dialog's own logged
// events.
void probe_open_dialog(EventArgs& e) {
    log().entries.push_back("open Dialog");
    const bool loaded = e.runtime.load("Dialog", true);
    log().entries.push_back(loaded ? "Dialog load returned true" : "Dialog load returned false");
}

void probe_count(EventArgs&) { ++log().probe_clicks; }

// Logs the text as received, then overwrites it through the pointer, so a test can see whether the
// handler's change reaches whoever raised the event.
void probe_dropped(EventArgs& e) {
    log().entries.push_back(std::string(e.source) + " dropped " + *e.text);
    *e.text = "changed by the handler";
}

// The destroyed connection puts the dialog's end into the log, after any entries made while it
// lived.
void dialog_created(EventArgs& e) {
    ++log().dialog_created;
    QObject::connect(&e.window, &QObject::destroyed, [] { log().entries.push_back("Dialog destroyed"); });
}

// The picture box is 150 x 90, the same size as the main window's slots.
constexpr std::array probe_controls{
    Control{"按钮1", Kind::Button, "", {10, 10}, {10, 10}, {80, 30}, "open", {}},
    Control{"按钮2", Kind::Button, "", {100, 10}, {100, 10}, {80, 30}, "count", {}},
    Control{"图片框1", Kind::PictureBox, "", {10, 50}, {10, 50}, {150, 90}, "", {}},
};
// The one drop target; its FilesDropped event is bound to probe_dropped below.
constexpr std::array probe_components{Component{"拖放对象1", ComponentKind::DropTarget}};
// Only the two buttons are in the tab order; the picture box is left out.
constexpr std::array<std::string_view, 2> probe_tabs{"按钮1", "按钮2"};
constexpr std::array probe_events{
    Binding{"Probe", Event::Created, probe_created},
    Binding{"按钮1", Event::Clicked, probe_open_dialog},
    Binding{"按钮2", Event::Clicked, probe_count},
    Binding{"拖放对象1", Event::FilesDropped, probe_dropped},
};
// Probe is not owned, while Dialog below is owned. Otherwise their settings differ only in name,
// caption and size.
constexpr WindowTable probe{
    .settings = {.name = "Probe", .caption = "Probe", .outer = {300, 200}, .minimise_box = true,
                 .maximise_box = false, .owned = false, .escape_closes = true, .icon = "", .background = "",
                 .background_mode = picture::BackgroundMode::Centre},
    .controls = probe_controls,
    .components = probe_components,
    .tab_order = probe_tabs,
    .picture_boxes = {},
    .events = probe_events,
};

constexpr std::array dialog_events{Binding{"Dialog", Event::Created, dialog_created}};
constexpr WindowTable dialog{
    .settings = {.name = "Dialog", .caption = "Dialog", .outer = {200, 100}, .minimise_box = true,
                 .maximise_box = false, .owned = true, .escape_closes = true, .icon = "", .background = "",
                 .background_mode = picture::BackgroundMode::Centre},
    .controls = {},
    .components = {},
    .tab_order = {},
    .picture_boxes = {},
    .events = dialog_events,
};

// A plain unowned window with no controls, components or events.
constexpr WindowTable other{
    .settings = {.name = "Other", .caption = "Other", .outer = {200, 100}, .minimise_box = true,
                 .maximise_box = false, .owned = false, .escape_closes = true, .icon = "", .background = "",
                 .background_mode = picture::BackgroundMode::Centre},
    .controls = {},
    .components = {},
    .tab_order = {},
    .picture_boxes = {},
    .events = {},
};

// A 400 x 100 picture in a 200 x 100 client area: drawn 200 x 50, 25 down.
constexpr WindowTable backdrop{
    .settings = {.name = "Backdrop", .caption = "Backdrop", .outer = {200, 100}, .minimise_box = true,
                 .maximise_box = false, .owned = false, .escape_closes = true, .icon = "",
                 .background = ":/test/backdrop.png", .background_mode = picture::BackgroundMode::Centre},
    .controls = {},
    .components = {},
    .tab_order = {},
    .picture_boxes = {},
    .events = {},
};

// The parent 分组框9 names no control in this table.
constexpr std::array broken_controls{
    Control{"按钮1", Kind::Button, "分组框9", {10, 10}, {10, 10}, {80, 30}, "orphan", {}},
};
constexpr WindowTable broken{
    .settings = {.name = "Broken", .caption = "Broken", .outer = {200, 100}, .minimise_box = true,
                 .maximise_box = false, .owned = false, .escape_closes = true, .icon = "", .background = "",
                 .background_mode = picture::BackgroundMode::Centre},
    .controls = broken_controls,
    .components = {},
    .tab_order = {},
    .picture_boxes = {},
    .events = {},
};

// The windows the test runtime is built with: three from the app and five test tables. The array's
// declared size must match the count.
constexpr std::array<const WindowTable*, 8> test_windows{&app::main_window, &app::guide_window, &app::sponsor_window,
                                                         &probe, &dialog, &other, &backdrop, &broken};

}  // namespace

Runtime& runtime() { return *the_runtime; }

Log& log() {
    static Log l;
    return l;
}

// argc is passed by reference straight on to Runtime.
void start_runtime(int& argc, char** argv) { the_runtime = std::make_unique<Runtime>(argc, argv, test_windows); }
void stop_runtime() { the_runtime.reset(); }

// A single-shot guard records a failure and quits if the loop is still running after 60 seconds,
// so a loop that never ends fails the test instead of hanging. The timer is local, so it goes away
// once run returns.
void run_guarded() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "the event loop did not end";
        QCoreApplication::quit();
    });
    guard.start(60'000);
    runtime().run();
}

// The centre is mapped into the top-level window and sent to its native window. Qt then finds the
// widget under the point as it would for a real click.
void click(QWidget* widget) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// Pumps events in steps of at most 10 ms while input is held, for up to a minute. A drop still
// being taken in after that is reported as a failure.
void settle_drops() {
    QElapsedTimer waited;
    waited.start();
    while (forms::user_input_held() && waited.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(forms::user_input_held()) << "a drop was still being taken in after a minute";
}

// Encodes into memory, giving the exact bytes that are written to a file and later compared with
// what a slot holds.
std::vector<std::uint8_t> png_bytes(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

// RGB32 drops alpha, so grabbed pixels compare directly with opaque QColors and with each other.
QImage rendered(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

}  // namespace tovalin::test
