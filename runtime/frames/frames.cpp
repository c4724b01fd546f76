// SPDX-License-Identifier: GPL-3.0-or-later
#include "frames/frames.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <wayland-client.h>

#include "frames/xcb_util.h"

namespace tovalin::frames {

namespace {

using xcb::intern;
using xcb::property;
using xcb::Reply;

xcb_connection_t* x11_connection() {
    // Other platforms may answer for X11 too (offscreen does, without a
    // connection): only a real connection counts.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11) return nullptr;
    return x11->connection();
}

xcb_window_t root_of(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return xcb_setup_roots_iterator(setup).data->root;
}

Desktop x11_desktop(xcb_connection_t* c) {
    const xcb_window_t root = root_of(c);
    const auto check = property(c, root, intern(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (!check || xcb_get_property_value_length(check.get()) < 4) return Desktop::X11Bare;
    const xcb_atom_t request = intern(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = property(c, root, intern(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported) return Desktop::X11Late;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, request) == atoms + count ? Desktop::X11Late : Desktop::X11Answering;
}

// _NET_FRAME_EXTENTS of a window, if it has them: left, right, top, bottom.
std::optional<QMargins> frame_extents(xcb_connection_t* c, xcb_window_t window) {
    const auto reply = property(c, window, intern(c, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (!reply || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

// The window manager's answer to _NET_REQUEST_FRAME_EXTENTS, which it
// gives for a window it has not mapped yet, judging by the hints already on
// it (a fixed-size window gets no resize handle).
std::optional<QMargins> requested_frame_extents(xcb_connection_t* c, xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = intern(c, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c, 0, root_of(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    // The answer is a property set on the window, within a millisecond or
    // two; a manager that has not answered in a quarter of a second is
    // taken not to, and followed as one that says only once it manages.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(250);
    do {
        if (auto m = frame_extents(c, window)) return m;
        std::this_thread::sleep_for(microseconds(250));
    } while (steady_clock::now() < deadline);
    return std::nullopt;
}

QMargins to_logical(QMargins m, qreal dpr) {
    auto l = [dpr](int v) { return static_cast<int>(std::lround(v / dpr)); };
    return {l(m.left()), l(m.top()), l(m.right()), l(m.bottom())};
}

// The frame a late window manager set on the last window of the run that
// got one: the best guess for the next, which it frames alike.
QMargins learnt_late_frame;

// What the Wayland compositor offers: frames drawn by itself
// (xdg-decoration, which Qt takes up whenever it is offered), and whether
// it is KWin: the palette of its own decorations is a protocol of its
// alone (wlroots offers KDE's older decoration protocol too, not that one).
// Asked on a connection of its
// own: the toolkit does not share its registry, and one round trip is all
// it takes.
Desktop wayland_desktop() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return Desktop::BareWayland;
    struct Offered {
        bool decoration = false, kwin = false;
    } offered;
    static constexpr wl_registry_listener listener{
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            auto* o = static_cast<Offered*>(data);
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) o->decoration = true;
            if (std::strcmp(interface, "org_kde_kwin_server_decoration_palette_manager") == 0) o->kwin = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (!offered.decoration) return Desktop::BareWayland;
    return offered.kwin ? Desktop::KWinWayland : Desktop::DrawingWayland;
}

// Watches one window's _NET_FRAME_EXTENTS (Qt selects property changes on
// its top-level windows) until a frame of some size is set.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget& window, xcb_connection_t* c, std::function<void(QMargins)> fitted)
        : QObject(&window),
          window_(&window),
          connection_(c),
          id_(static_cast<xcb_window_t>(window.winId())),
          extents_(intern(c, "_NET_FRAME_EXTENTS")),
          fitted_(std::move(fitted)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    // True when the frame was there and taken.
    bool take() {
        const auto m = frame_extents(connection_, id_);
        if (!m || m->isNull() || !window_) return false;
        const QMargins frame = to_logical(*m, window_->devicePixelRatioF());
        learnt_late_frame = frame;
        // Once: the window has its frame, and from here on the user moves it.
        QCoreApplication::instance()->removeNativeEventFilter(this);
        fitted_(frame);
        deleteLater();
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window == id_ && p->atom == extents_) take();
        return false;
    }

private:
    QPointer<QWidget> window_;
    xcb_connection_t* connection_;
    xcb_window_t id_;
    xcb_atom_t extents_;
    std::function<void(QMargins)> fitted_;
};

}  // namespace

Desktop desktop() {
    if (xcb_connection_t* c = x11_connection()) return x11_desktop(c);
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return Desktop::Other;
    static const Desktop wayland = wayland_desktop();
    return wayland;
}

bool is_wayland(Desktop d) {
    return d == Desktop::KWinWayland || d == Desktop::DrawingWayland || d == Desktop::BareWayland;
}

Placement place(const QRect& screen, QSize outer, QSize least_client, const QMargins& frame) {
    const QSize client = outer.shrunkBy(frame).expandedTo(least_client);
    const QSize grown = client.grownBy(frame);
    const QPoint at = screen.topLeft() + QPoint((screen.width() - grown.width()) / 2, (screen.height() - grown.height()) / 2);
    const QRect whole(at, grown);
    return {whole, whole.marginsRemoved(frame)};
}

QMargins expected_frame(QWidget& window, bool* late) {
    if (late) *late = false;
    const auto id = window.winId();
    const Desktop d = desktop();
    const FrameRule& r = rule_for(d);
    switch (r.known) {
        case Known::Assumed:
        case Known::Own: return r.margins;
        case Known::Toolkit: return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
        case Known::None: return {};
        case Known::Asked:
        case Known::OnceSet: break;
    }
    xcb_connection_t* c = x11_connection();
    if (!c) return {};
    if (r.known == Known::Asked)
        if (const auto m = requested_frame_extents(c, static_cast<xcb_window_t>(id)))
            return to_logical(*m, window.devicePixelRatioF());
    if (late) *late = true;
    return learnt_late_frame;
}

void on_frame_set(QWidget& window, std::function<void(QMargins)> fitted) {
    xcb_connection_t* c = x11_connection();
    if (!c) return;
    auto* watch = new FrameWatch(window, c, std::move(fitted));
    watch->take();
}

}  // namespace tovalin::frames
