// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the printer output file whole or not at all.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <span>

namespace tovalin::print {

// Writes the file `path`: into a new file beside it, synced to the disk,
// then renamed over `path`. On any failure the new file is removed
// and whatever `path` was stays exactly as it was; the result is then the
// system's reason. A file that is replaced keeps its permissions; a new one
// gets the user's usual ones (0666 less the umask).
//
// The new file's contents are written by `fill` into the descriptor it is
// given (open for writing, empty), which answers none or why it could not.
// `still_wanted` is asked last, before the rename: when it says no, the new
// file goes and the result is `withdrawn`.
std::optional<QString> write_whole_file(const QString& path, const std::function<std::optional<QString>(int fd)>& fill,
                                        const std::function<bool()>& still_wanted, const QString& withdrawn);

// Every byte to `fd`, through short writes and interruptions; none, or the
// system's reason.
std::optional<QString> write_all(int fd, std::span<const char> bytes);

}  // namespace tovalin::print
