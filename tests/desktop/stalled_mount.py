"""A file system that never answers: a FUSE mount whose server reads the
kernel's requests and replies to none of them, so that every stat, open or
read below it waits, as on a dead network mount, until the server lets go.
Then the connection is aborted and every waiting call fails.

Root mounts it itself, in a mount namespace of the process's own (made
private, so that nothing of it reaches the rest of the machine):
enter_private_namespace() makes that namespace for this process and all
that it starts. Any other user mounts it through fusermount3, which
mounts it for that user alone (no other user's process may enter it, nor
is it ever asked on their behalf) in the test's own folder, and a
watcher unmounts it when the test leaves it, or dies."""

import ctypes
import errno
import os
import shutil
import socket
import subprocess
import time

CLONE_NEWNS = 0x00020000
MS_REC = 0x4000
MS_PRIVATE = 1 << 18
MS_NOSUID = 0x2
MS_NODEV = 0x4
MNT_DETACH = 2

_libc = ctypes.CDLL(None, use_errno=True)


def _check(result, what):
    if result != 0:
        error = ctypes.get_errno()
        raise OSError(error, "%s: %s" % (what, os.strerror(error)))


class NoPrivateNamespace(Exception):
    """No mount namespace of this process's own can be made private here."""


def enter_private_namespace():
    """Raises NoPrivateNamespace where / is no mount of its own (a plain
    chroot): its propagation cannot be changed, and a mount made there
    would reach the rest of the machine."""
    _check(_libc.unshare(CLONE_NEWNS), "unshare(CLONE_NEWNS)")
    if _libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None) != 0:
        error = ctypes.get_errno()
        if error == errno.EINVAL:
            raise NoPrivateNamespace()
        raise OSError(error, "making / private: %s" % os.strerror(error))


def _is_mount_point(folder):
    """Whether a mount lies at folder, as /proc/self/mountinfo says: asking
    the folder itself would fail on a mount whose connection is gone."""
    escaped = "".join(c if c not in " \t\n\\" else "\\%03o" % ord(c) for c in os.path.abspath(folder))
    with open("/proc/self/mountinfo", encoding="utf-8", errors="surrogateescape") as table:
        return any(line.split(" ")[4] == escaped for line in table)


class StalledMount:
    """with StalledMount(folder): ... — folder answers nothing meanwhile."""

    def __init__(self, folder):
        self.folder = folder
        self.fd = None

    def __enter__(self):
        os.makedirs(self.folder, exist_ok=True)
        if os.geteuid() == 0:
            self.fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
            options = "fd=%d,rootmode=40000,user_id=0,group_id=0,allow_other" % self.fd
            _check(_libc.mount(b"stalled", os.fsencode(self.folder), b"fuse.stalled", MS_NOSUID | MS_NODEV,
                               options.encode()), "mounting the stalled file system")
        else:
            self._mount_as_user()
        return self

    def _mount_as_user(self):
        """fusermount3 opens /dev/fuse, mounts it and hands the open device
        back over the socket named by _FUSE_COMMFD. A watcher of its own
        unmounts the folder once this process closes its pipe, by leaving
        the mount or by dying."""
        fusermount = shutil.which("fusermount3")
        if fusermount is None:
            raise OSError("fusermount3 is missing (tools/install-deps.sh installs fuse3)")
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_STREAM)
        with ours, theirs:
            helper = subprocess.Popen([fusermount, "-o", "fsname=stalled,subtype=stalled", "--", self.folder],
                                      env=dict(os.environ, _FUSE_COMMFD=str(theirs.fileno())),
                                      pass_fds=[theirs.fileno()], stdin=subprocess.DEVNULL)
            theirs.close()
            _, fds, _, _ = socket.recv_fds(ours, 1, 1)
        status = helper.wait()
        if not fds or status != 0:
            raise OSError("fusermount3 did not mount the stalled file system (status %d)" % status)
        # Only this process holds the device: the programs it starts must
        # not, or closing it here would not abort the connection.
        os.set_inheritable(fds[0], False)
        self.fd = fds[0]
        # The watcher leaves its shell at once, so that it is nobody's
        # child: a timeout that ends the test and its children leaves it
        # to unmount the folder.
        read_end, self.watch = os.pipe()
        subprocess.run(["/bin/sh", "-c", 'exec 3<&0; (read -r _ <&3; exec "$0" -u -z -- "$1" 3<&-) &', fusermount,
                        self.folder], stdin=read_end, check=True)
        os.close(read_end)

    def release(self):
        """Aborts the connection: every call waiting below the folder fails."""
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __exit__(self, *exc):
        self.release()
        if os.geteuid() == 0:
            _libc.umount2(os.fsencode(self.folder), MNT_DETACH)
        else:
            os.close(self.watch)
            for _ in range(100):
                if not _is_mount_point(self.folder):
                    break
                time.sleep(0.1)
            else:
                raise OSError("the stalled file system at %s was not unmounted" % self.folder)
        return False
