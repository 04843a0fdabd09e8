"""A file system that never answers: a FUSE mount whose server reads the
kernel's requests and replies to none of them, so that every stat, open or
read below it waits, as on a dead network mount, until the server lets go.
Then the connection is aborted and every waiting call fails.

Only root can mount it, in a mount namespace of the process's own (made
private, so that nothing of it reaches the rest of the machine): enter()
makes that namespace for this process and all that it starts."""

import ctypes
import os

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


def enter_private_namespace():
    _check(_libc.unshare(CLONE_NEWNS), "unshare(CLONE_NEWNS)")
    _check(_libc.mount(b"none", b"/", None, MS_REC | MS_PRIVATE, None), "making / private")


class StalledMount:
    """with StalledMount(folder): ... — folder answers nothing meanwhile."""

    def __init__(self, folder):
        self.folder = folder
        self.fd = None

    def __enter__(self):
        os.makedirs(self.folder, exist_ok=True)
        self.fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
        options = "fd=%d,rootmode=40000,user_id=0,group_id=0,allow_other" % self.fd
        _check(_libc.mount(b"stalled", os.fsencode(self.folder), b"fuse.stalled", MS_NOSUID | MS_NODEV,
                           options.encode()), "mounting the stalled file system")
        return self

    def release(self):
        """Aborts the connection: every call waiting below the folder fails."""
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __exit__(self, *exc):
        self.release()
        _libc.umount2(os.fsencode(self.folder), MNT_DETACH)
        return False
