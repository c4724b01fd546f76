// SPDX-License-Identifier: GPL-3.0-or-later
// The threads of the window layer, all started here. What could keep the
// GUI thread from the desktop for a noticeable time (reading a dropped file
// from a slow or dead share, decoding a large picture for its box) runs on
// a thread of its own, and what it gives back reaches the GUI thread as a
// value. A job takes its inputs by value and holds no pointer into a
// widget; only the GUI thread touches widgets.
//
// Jobs are never waited for. A read from a share that stopped answering
// may not end for as long as the share is dead, and the program must still
// end when its last window closes: a thread left in such a read is dropped
// with the process (the kernel ends it with the process wherever the read
// can be interrupted, which it can on the page cache's reads). Nothing
// here joins a thread, and nothing joins them at exit.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace tovalin::forms {

namespace detail {
// Runs `work` on a new thread, then `done` on the GUI thread, unless
// `context` has been destroyed by then; `done` is then destroyed uncalled,
// on the GUI thread. `done` is also left uncalled when `work` throws.
void run_in_background(QObject& context, std::function<void()> work, std::function<void()> done);
}  // namespace detail

// `work` runs away from the GUI thread; `done` gets its result on the GUI
// thread, as long as `context` lives. `done` and whatever it holds are only
// ever touched and destroyed on the GUI thread.
template <class Result>
void run_in_background(QObject& context, std::function<Result()> work, std::function<void(Result)> done) {
    // Written by the job before it hands over, read by the GUI thread after:
    // the hand-over goes through the GUI thread's event queue, whose lock
    // orders the two.
    auto result = std::make_shared<std::optional<Result>>();
    detail::run_in_background(
        context, [work = std::move(work), result] { result->emplace(work()); },
        [done = std::move(done), result] {
            if (*result) done(std::move(**result));
        });
}

}  // namespace tovalin::forms
