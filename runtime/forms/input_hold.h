// SPDX-License-Identifier: GPL-3.0-or-later
// The user's input waits while the program finishes what the user started.
//
// A handler whose work goes on away from the GUI thread (a dropped file
// being read and decoded) is still, for the user, one step: the next click
// or key acts on what it leaves behind, never in the middle of it. While a
// hold is on, mouse, wheel, touch and key input to the program's windows is
// kept back in the order it came and handed on, one event at a time, once
// the last hold has ended; a drag over the windows is offered no drop; the
// pointer shows busy over them. Everything that is not the user's input
// goes on: painting, timers, the desktop's ping, and the window manager's
// close (the close box, Alt+F4). Esc, which closes a window as the close
// box does, and the title bar the program draws itself on some desktops,
// which stands in for the window manager's, are not held either: closing
// or moving the window cannot slip in between the steps of a drop.
//
// Qt's own way of leaving user input out, a local loop with
// ExcludeUserInputEvents, would hold the X11 close box too (Qt counts
// WM_DELETE_WINDOW as user input), and a handler waiting in a local loop
// would keep its drop's answer from the drag source until it had ended.
#pragma once

#include <memory>

namespace tovalin::forms {

// Input is held for as long as any token lives. Tokens are made, kept and
// dropped on the GUI thread only.
class InputHoldToken {
public:
    InputHoldToken();
    ~InputHoldToken();
    InputHoldToken(const InputHoldToken&) = delete;
    InputHoldToken& operator=(const InputHoldToken&) = delete;
};

// Shared, so that it can ride along in a copyable callback and end with it.
std::shared_ptr<InputHoldToken> hold_user_input();

// Whether input is held now, or held input is still being handed on.
bool user_input_held();

}  // namespace tovalin::forms
