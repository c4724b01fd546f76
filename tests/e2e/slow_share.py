#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A read-only share of the files in a folder, mounted with FUSE, whose reads
# are slow the way a network folder or a phone's storage is, or never come
# back the way a dead mount's do:
#   slow_share.py FOLDER MOUNTPOINT slow MS     every read is held MS ms
#   slow_share.py FOLDER MOUNTPOINT held FLAG   every read waits until the
#                                               file FLAG exists
# Listing and looking up files answer at once: the file manager has seen
# them; it is reading them that is slow. Runs in the foreground until it is
# unmounted (fusermount -u MOUNTPOINT).
import errno
import os
import stat
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class Share(Operations):
    def __init__(self, folder, mode, arg):
        self.folder = folder
        self.mode = mode
        self.arg = arg

    def _path(self, path):
        return os.path.join(self.folder, path.lstrip('/'))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._path(path))
        except OSError as e:
            raise FuseOSError(e.errno)
        mode = stat.S_IFDIR | 0o755 if stat.S_ISDIR(st.st_mode) else stat.S_IFREG | 0o444
        return dict(st_mode=mode, st_nlink=1, st_size=st.st_size, st_mtime=st.st_mtime,
                    st_atime=st.st_atime, st_ctime=st.st_ctime)

    def readdir(self, path, fh):
        return ['.', '..'] + os.listdir(self._path(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        if self.mode == 'slow':
            time.sleep(int(self.arg) / 1000)
        else:
            while not os.path.exists(self.arg):
                time.sleep(0.05)
        with open(self._path(path), 'rb') as f:
            f.seek(offset)
            return f.read(size)


if __name__ == '__main__':
    folder, mountpoint, mode, arg = sys.argv[1:5]
    FUSE(Share(folder, mode, arg), mountpoint, foreground=True, nothreads=False, ro=True)
