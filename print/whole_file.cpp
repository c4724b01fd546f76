// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

namespace tovalin::print {

namespace {

QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::optional<QString> write_all(int fd, std::span<const char> bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return reason(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}


// QSaveFile would do this, but Qt 6.4's commit() renames its temporary file
// over the old one even when flushing it failed (a full disk turns the old
// file into an empty one), and it ignores what fsync says.
std::optional<QString> write_whole_file(const QString& path, const std::function<std::optional<QString>(int fd)>& fill,
                                        const std::function<bool()>& still_wanted, const QString& withdrawn) {
    const QFileInfo target(path);
    const QByteArray final_name = QFile::encodeName(target.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());

    // A hidden name beside the target, so that the rename stays on one file
    // system and a file manager does not show the file half-written.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + '/' + '.' + QFile::encodeName(target.fileName()) + '.' +
                    QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return reason(errno);
    }
    if (fd < 0) return reason(EEXIST);

    struct stat old {};
    if (::stat(final_name.constData(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    std::optional<QString> failure = fill(fd);
    if (!failure && ::fsync(fd) != 0) failure = reason(errno);
    if (::close(fd) != 0 && !failure) failure = reason(errno);
    if (!failure && !still_wanted()) failure = withdrawn;
    if (!failure && ::rename(temporary.constData(), final_name.constData()) != 0) failure = reason(errno);
    if (failure) {
        ::unlink(temporary.constData());
        return failure;
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

}  // namespace tovalin::print
