/*
 * Does the raw input and output on a regular file or block device, through one descriptor that the
 * object owns. Opening by path looks at the target first, then hands the new descriptor to
 * adopt(), which examines it again, finds its size and only then keeps it. Reads, writes and
 * flushes use it until close(), and failures come back as errno values.
 */
#include "diskwriter/posix_target_io.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace {

QByteArray groupNameOf(gid_t group)
{
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    // sysconf() gives -1 where the system names no limit. The size is only a first guess: the loop
    // below doubles the buffer while the entry does not fit.
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct group entry {};
    struct group* found = nullptr;
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // A group without an entry is shown by its number, such as "1005".
    return found ? QByteArray(found->gr_name) : QByteArray::number(group);
}

TargetInfo infoOf(const struct stat& status)
{
    TargetInfo info;
    if (S_ISREG(status.st_mode)) {
        info.kind = TargetKind::RegularFile;
        info.size = status.st_size;
    } else if (S_ISBLK(status.st_mode)) {
        // No size here: stat() does not report a block device's capacity, so adopt() asks the
        // driver for it.
        info.kind = TargetKind::BlockDevice;
        info.device = { ::major(status.st_rdev), ::minor(status.st_rdev) };
    } else {
        info.kind = TargetKind::Other;
    }
    info.groupName = groupNameOf(status.st_gid);
    return info;
}

// Creates the folder of `path` when it is missing (its own folder must
// exist): the one level that a mapped scratch file may need.
int createFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A bare name or one directly under the root has no folder to create; "/a/b.img" gives "/a".
    if (slash <= 0)
        return 0;
    const QByteArray folder = path.left(slash);
    if (::mkdir(folder.constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

} // namespace

PosixTargetIo::~PosixTargetIo()
{
    close();
}

TargetInfo PosixTargetIo::inspect(const QByteArray& path)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return {};
    return infoOf(status);
}

OpenResult PosixTargetIo::open(const QByteArray& path, bool create)
{
    close();
    OpenResult result;
    struct stat named {};
    int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
    if (::stat(path.constData(), &named) != 0) {
        if (errno != ENOENT || !create) {
            result.error = errno;
            return result;
        }
        // Reached only for a missing target that may be created; every other stat() failure has
        // returned above.
        if (const int error = createFolderOf(path)) {
            result.error = error;
            return result;
        }
        flags |= O_CREAT;
    } else if (S_ISBLK(named.st_mode)) {
        // Exclusive: fails with EBUSY while the device is mounted or held by
        // another exclusive user, and keeps others from mounting it meanwhile.
        flags |= O_EXCL;
    } else if (!S_ISREG(named.st_mode)) {
        // Opening a FIFO or character device can have effects of its own.
        result.info = infoOf(named);
        // Nothing was opened and no errno is set: the kind in `info` is what tells the caller of
        // the refusal.
        return result;
    }

    const int fd = ::open(path.constData(), flags, 0666);
    if (fd < 0) {
        result.error = errno;
        result.info = infoOf(named);
        return result;
    }
    return adopt(fd);
}

// Takes ownership of `fd`: it is either kept or closed on every return, so the caller must not
// close it.
OpenResult PosixTargetIo::adopt(int fd)
{
    close();
    OpenResult result;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        // Saved before close(), which may change errno.
        result.error = errno;
        ::close(fd);
        return result;
    }
    result.info = infoOf(opened);
    if (result.info.kind == TargetKind::BlockDevice) {
        quint64 bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            result.error = errno;
            ::close(fd);
            return result;
        }
        result.info.size = qint64(bytes);
    } else if (result.info.kind != TargetKind::RegularFile) {
        ::close(fd);
        return result;
    }
    // Set only after every check has passed, so a failed adopt() leaves the object closed.
    fd_ = fd;
    blockDevice_ = result.info.kind == TargetKind::BlockDevice;
    return result;
}

// May write less than `length`: a result of 512 for 1024 bytes leaves the caller to go on at
// offset + 512. Only an interrupted call is repeated here.
IoResult PosixTargetIo::writeAt(const char* data, qint64 length, qint64 offset)
{
    for (;;) {
        const ssize_t done = ::pwrite(fd_, data, size_t(length), off_t(offset));
        if (done >= 0)
            return { qint64(done), 0 };
        if (errno != EINTR)
            return { -1, errno };
    }
}

// A count of 0 means the end of the target, and a short count is not an error.
IoResult PosixTargetIo::readAt(char* data, qint64 length, qint64 offset)
{
    for (;;) {
        const ssize_t done = ::pread(fd_, data, size_t(length), off_t(offset));
        if (done >= 0)
            return { qint64(done), 0 };
        if (errno != EINTR)
            return { -1, errno };
    }
}

// pwrite() may only have reached the page cache, so a medium's write error can first show up here.
int PosixTargetIo::flush()
{
    return ::fsync(fd_) == 0 ? 0 : errno;
}

// Makes later reads come from the medium instead of memory. The advice drops only clean pages, so
// flush() belongs before it; offset 0 with length 0 covers the whole target.
void PosixTargetIo::dropCache()
{
    // The device's buffers first (needs the right to administer the
    // system; without it the cache advice below still drops clean pages).
    if (blockDevice_)
        (void)::ioctl(fd_, BLKFLSBUF, 0);
    (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

void PosixTargetIo::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting the descriptor lets open(), adopt() and the destructor call this at any time
    // without closing a number twice.
    fd_ = -1;
    blockDevice_ = false;
}
