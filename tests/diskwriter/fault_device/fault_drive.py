#!/usr/bin/python3
"""A diskette that misbehaves as bad media do, for the writer's tests.

    fault_drive.py STORE MOUNTPOINT

Serves, under MOUNTPOINT, one file `diskette` whose bytes are those of the
regular file STORE (a diskette's size), with direct I/O, so that every read
and write of a loop device over it reaches this program. Three more files
steer it while it runs and tell what it did:

- `control`: writing "NAME VALUE" lines sets faults (sectors count from 1,
  as the writer names them):
    write-error S   a write that covers sector S fails with EIO
    read-error S    a read that covers sector S fails with EIO
    drop S          writes to sector S are taken but not kept
    zeros 1         every read returns zeros
    rate B          reads and writes move B bytes a second
    gone-after N    after N more bytes written, the drive is gone: every
                    operation fails with EIO, and the file named by
                    `gone-node` (a device node of the test's) is removed
    gone-node PATH
    stall S         the next read or write of sector S alone (as a drive's
                    retry sector by sector makes) waits until "go 1", as a
                    bad sector makes a drive retry for long; it goes on as
                    it would have (the other faults still count)
    go 1            ends the stall
    clear 1         no faults at all (a stalled request goes on)
- `status`: "written N\\nread N\\n", the bytes the drive has received and
  sent since it started, "synced N", how often it was told to put what it
  was given on the diskette (an fsync of the file: a loop device's cache
  flush), "gone 0|1", and "stalled 0|1" (a request waits in a stall).
- `log`: a line for each read and write of the diskette, in the order they
  ended: "write FIRST COUNT RESULT", sectors counting from 1, RESULT "ok" or
  the error ("EIO").

The program ends when its parent (the test) ends, so a test that dies
leaves no daemon behind (its mount is removed by the next run).
"""

import ctypes
import errno
import os
import signal
import stat
import sys
import threading
import time

import fuse

fuse.fuse_python_api = (0, 2)

SECTOR = 512
FILES = ("diskette", "control", "status", "log")
# What getattr says of the files that are not the diskette; their reads end
# where their text does.
TEXT_SIZE = 1 << 20
STALL_LIMIT = 600  # seconds: a test that failed without "go" holds nothing for ever


class Faults:
    def __init__(self):
        self.clear()

    def clear(self):
        self.write_error = None
        self.read_error = None
        self.drop = None
        self.zeros = False
        self.rate = 0
        self.gone_after = None
        self.gone_node = None
        self.gone = False
        self.stall = None


def covers(offset, length, sector):
    if sector is None:
        return False
    start = (sector - 1) * SECTOR
    return offset < start + SECTOR and start < offset + length


class FaultDrive(fuse.Fuse):
    def __init__(self, store, *args, **kw):
        super().__init__(*args, **kw)
        self.store = os.open(store, os.O_RDWR)
        self.size = os.fstat(self.store).st_size
        self.faults = Faults()
        self.written = 0
        self.read_bytes = 0
        self.synced = 0
        # One operation on the diskette at a time, as a drive does; the
        # status and control files answer meanwhile.
        self.drive = threading.Lock()
        self.go = threading.Event()
        self.stalled = False
        self.log = []
        self.parent = os.getppid()

    # The file system: three files in one folder.
    def getattr(self, path):
        st = fuse.Stat()
        if path == "/":
            st.st_mode = stat.S_IFDIR | 0o755
            st.st_nlink = 2
            return st
        name = path[1:]
        if name not in FILES:
            return -errno.ENOENT
        st.st_mode = stat.S_IFREG | 0o600
        st.st_nlink = 1
        st.st_size = self.size if name == "diskette" else TEXT_SIZE
        return st

    def readdir(self, path, offset):
        for name in (".", "..") + FILES:
            yield fuse.Direntry(name)

    def open(self, path, flags):
        return 0 if path[1:] in FILES else -errno.ENOENT

    def truncate(self, path, size):
        return 0

    def fsync(self, path, datasync):
        if path == "/diskette":
            self.synced += 1
        return -errno.EIO if self.faults.gone else 0

    def flush(self, path):
        return 0

    def status(self):
        return ("written %d\nread %d\nsynced %d\ngone %d\nstalled %d\n"
                % (self.written, self.read_bytes, self.synced, int(self.faults.gone), int(self.stalled))).encode()

    def logged(self, kind, offset, length, result):
        first = offset // SECTOR + 1
        count = (length + SECTOR - 1) // SECTOR
        self.log.append("%s %d %d %s\n" % (kind, first, count, "ok" if result >= 0 else errno.errorcode[-result]))
        return result

    def wait_if_stalled(self, offset, length):
        sector = self.faults.stall
        if sector is None or length != SECTOR or offset != (sector - 1) * SECTOR:
            return
        self.stalled = True
        # A test that was killed sends no "go": the request goes on once the
        # test is gone, so that this program can end with it.
        waited = 0.0
        while not self.go.wait(0.1) and waited < STALL_LIMIT and os.getppid() == self.parent:
            waited += 0.1
        self.go.clear()
        self.faults.stall = None
        self.stalled = False

    def pace(self, length):
        if self.faults.rate > 0:
            time.sleep(length / self.faults.rate)

    def read(self, path, size, offset):
        if path == "/status":
            return self.status()[offset:offset + size]
        if path == "/control":
            return b""
        if path == "/log":
            return "".join(self.log).encode()[offset:offset + size]
        with self.drive:
            self.wait_if_stalled(offset, size)
            data = self.read_diskette(size, offset)
            self.logged("read", offset, size, data if isinstance(data, int) else len(data))
            return data

    def read_diskette(self, size, offset):
        if self.faults.gone:
            return -errno.EIO
        size = max(0, min(size, self.size - offset))
        self.pace(size)
        if covers(offset, size, self.faults.read_error):
            return -errno.EIO
        self.read_bytes += size
        if self.faults.zeros:
            return bytes(size)
        return os.pread(self.store, size, offset)

    def write(self, path, buf, offset):
        if path == "/control":
            return self.steer(bytes(buf))
        if path in ("/status", "/log"):
            return -errno.EACCES
        with self.drive:
            self.wait_if_stalled(offset, len(buf))
            return self.logged("write", offset, len(buf), self.write_diskette(buf, offset))

    def write_diskette(self, buf, offset):
        faults = self.faults
        if faults.gone:
            return -errno.EIO
        length = len(buf)
        if offset + length > self.size:
            return -errno.ENOSPC
        self.pace(length)
        if covers(offset, length, faults.write_error):
            return -errno.EIO
        if faults.gone_after is not None and self.written + length > faults.gone_after:
            faults.gone = True
            if faults.gone_node:
                try:
                    os.unlink(faults.gone_node)
                except OSError:
                    pass
            return -errno.EIO
        data = bytes(buf)
        if covers(offset, length, faults.drop):
            start = (faults.drop - 1) * SECTOR - offset
            keep_old = os.pread(self.store, SECTOR, offset + start) if start >= 0 else None
            os.pwrite(self.store, data, offset)
            if keep_old is not None:
                os.pwrite(self.store, keep_old, offset + start)
        else:
            os.pwrite(self.store, data, offset)
        self.written += length
        return length

    def steer(self, text):
        for line in text.decode().splitlines():
            words = line.split(None, 1)
            if len(words) != 2:
                continue
            name, value = words
            if name == "clear":
                self.faults.clear()
                self.go.set()
            elif name == "write-error":
                self.faults.write_error = int(value)
            elif name == "read-error":
                self.faults.read_error = int(value)
            elif name == "drop":
                self.faults.drop = int(value)
            elif name == "zeros":
                self.faults.zeros = value != "0"
            elif name == "rate":
                self.faults.rate = int(value)
            elif name == "gone-after":
                self.faults.gone_after = self.written + int(value)
            elif name == "gone-node":
                self.faults.gone_node = value
            elif name == "stall":
                self.go.clear()
                self.faults.stall = int(value)
            elif name == "go":
                self.go.set()
            else:
                return -errno.EINVAL
        return len(text)


def end_with_parent():
    """The kernel sends SIGTERM when the test that started this ends."""
    PR_SET_PDEATHSIG = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    store, mountpoint = sys.argv[1], sys.argv[2]
    end_with_parent()
    # Foreground, every read and write passed on (direct_io: no page cache
    # of this file system in between).
    server = FaultDrive(store, usage=__doc__)
    server.parse(["fault_drive.py", "-f", "-o", "direct_io,allow_other,fsname=orvwin-fault-drive", mountpoint],
                 errex=1)
    server.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
