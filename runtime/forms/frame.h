// SPDX-License-Identifier: GPL-3.0-or-later
// The frame around a top-level window: who draws it, and how large it is
// known or taken to be before the window is first shown, so that the window
// can be given an outer size (frame included) from the start instead of
// being corrected once it is on screen.
#pragma once

#include <QMargins>

class QWidget;

namespace tovalin::forms {

enum class FrameDrawer {
    // The X11 window manager, which says how large its frame will be; or
    // nobody (no window manager, or a platform without frames).
    Platform,
    // A Wayland compositor that draws the frames itself (wlroots
    // compositors, KDE): it never tells a client their size.
    Compositor,
    // A Wayland compositor that leaves frames to its clients (GNOME,
    // weston): the window draws its own title bar, which honours its
    // settings where the toolkit's stock one does not.
    Window,
};

// Asked once per run, of the platform the application runs on.
FrameDrawer frame_drawer();

// The frame taken for a compositor that draws it: a 2-pixel border and a
// title bar of 23 below it, which is what sway draws with its own settings.
// Other compositors of that kind draw theirs within a few pixels of it.
inline constexpr QMargins kCompositorFrame{2, 25, 2, 2};

// In logical pixels. The window's native window is created if it is not
// yet. No window manager, or one that does not say, is no frame.
QMargins expected_frame_margins(QWidget& window);

}  // namespace tovalin::forms
