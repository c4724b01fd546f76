// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the printer output file whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tovalin::print {

// Writes `bytes` as the file `path`: into a new file beside it, synced to
// the disk, then renamed over `path`. On any failure the new file is removed
// and whatever `path` was stays exactly as it was; the result is then the
// system's reason. A file that is replaced keeps its permissions; a new one
// gets the user's usual ones (0666 less the umask).
std::optional<QString> write_whole_file(const QString& path, const QByteArray& bytes);

}  // namespace tovalin::print
