// SPDX-License-Identifier: GPL-3.0-or-later
// The frame round a top-level window on each kind of desktop: who draws it,
// how large it is and how the program learns that, and so how large the
// client area is made and where the window goes. The whole rule is the one
// table below; the window runtime asks it and does what the row says.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <array>
#include <functional>
#include <string_view>

class QWidget;

namespace tovalin::frames {

// The desktops told apart, by what the platform says of itself.
enum class Desktop {
    // X11, a window manager that answers _NET_REQUEST_FRAME_EXTENTS for a
    // window not yet mapped (openbox, mutter, xfwm4, ...).
    X11Answering,
    // X11, a window manager that neither lists nor answers that request,
    // and sets _NET_FRAME_EXTENTS only once it manages the window (KWin).
    X11Late,
    // X11 with no window manager: no frame at all.
    X11Bare,
    // Wayland, KWin: it draws the frame (Breeze by default) and never says
    // how large it is.
    KWinWayland,
    // Wayland, another compositor that offers to draw frames (xdg-decoration:
    // sway and the wlroots family), and never says how large they are.
    DrawingWayland,
    // Wayland, a compositor that leaves frames to its clients (GNOME, weston).
    BareWayland,
    // Anything else (offscreen): the toolkit's own idea of the frame.
    Other,
};

// How the frame's size is known before the window is first shown.
enum class Known {
    Asked,      // asked of the window manager, which answers at once
    OnceSet,    // not before: taken when the manager sets it, and the window fitted then
    Assumed,    // never told: the row's margins, the desktop's default frame
    Own,        // the window draws it itself, inside its outer size: the row's margins
    Toolkit,    // whatever the toolkit reports (none where there is none)
    None,       // there is no frame
};

struct FrameRule {
    Desktop desktop;
    Known known;
    // The frame taken where it is Assumed or Own, in logical pixels.
    QMargins margins;
    // Whether the window draws its own title bar (title_bar.h) and asks the
    // compositor for none.
    bool own_title_bar;
};

// The title bar a window draws itself (title_bar.h) and the border round
// the rest of it.
inline constexpr int kOwnTitleBarHeight = 24;
inline constexpr int kOwnBorder = 1;

// clang-format off
inline constexpr std::array kFrameRules{
    //        desktop                  known           margins (l, t, r, b)  own title bar
    FrameRule{Desktop::X11Answering,   Known::Asked,   {},                   false},
    FrameRule{Desktop::X11Late,        Known::OnceSet, {},                   false},
    FrameRule{Desktop::X11Bare,        Known::None,    {},                   false},
    // Breeze at its default settings and the default font: a 37-pixel title
    // bar, no borders. Other borders, buttons or fonts chosen in the
    // desktop's settings make the window larger or smaller by the
    // difference; its controls stay whole. KWin would leave the frame to
    // the window, but a title bar of the window's own looks and behaves
    // unlike every other window of the desktop.
    FrameRule{Desktop::KWinWayland,    Known::Assumed, {0, 37, 0, 0},        false},
    // sway's own: a 2-pixel border, a title bar of 23 inside it. The other
    // wlroots compositors draw theirs within a few pixels of it.
    FrameRule{Desktop::DrawingWayland, Known::Assumed, {2, 25, 2, 2},        false},
    FrameRule{Desktop::BareWayland,    Known::Own,     {kOwnBorder, kOwnTitleBarHeight, kOwnBorder, kOwnBorder}, true},
    FrameRule{Desktop::Other,          Known::Toolkit, {},                   false},
};
// clang-format on

constexpr const FrameRule& rule_for(Desktop d) {
    for (const FrameRule& r : kFrameRules)
        if (r.desktop == d) return r;
    return kFrameRules.back();
}

// The desktop the application runs on. On Wayland the compositor is asked
// once a run; on X11 the window manager is looked at each time, as one can
// start or be replaced while the program runs.
Desktop desktop();
bool is_wayland(Desktop d);

// Where a window goes: its outer size as asked, unless the client area
// left inside it would be smaller than `least_client`, in which case the
// window grows by just what the frame takes beyond that; centred on
// `screen` (integer halves). An empty `least_client` asks nothing.
struct Placement {
    QRect outer;
    QRect client;
};
Placement place(const QRect& screen, QSize outer, QSize least_client, const QMargins& frame);

// The frame the window will get, in logical pixels, as far as it can be
// known before the window is shown (its native window is created if it is
// not yet); `late` is set when the window manager will only say once it
// manages the window (X11Late), in which case the frame returned is the
// last one learnt so in this run, or none.
QMargins expected_frame(QWidget& window, bool* late = nullptr);

// Calls `fitted` with the frame, in logical pixels, once the X11 window
// manager first sets a frame of some size on the window; at once if it
// already has. Ends with the window, or after that call.
void on_frame_set(QWidget& window, std::function<void(QMargins)> fitted);

}  // namespace tovalin::frames
