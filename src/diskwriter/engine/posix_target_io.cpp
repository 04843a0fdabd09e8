#include "diskwriter/engine/posix_target_io.h"

#include "diskwriter/drives/drive_service.h"

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

constexpr qint64 sectorSize = 512;

// The errors a drive gives for a sector it cannot read or write, as
// opposed to those about the whole device (no medium, read-only, gone).
bool isMediumError(int error)
{
    return error == EIO || error == ENODATA || error == EILSEQ || error == EBADMSG;
}

QByteArray groupNameOf(gid_t group)
{
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct group entry {};
    struct group* found = nullptr;
    while (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found ? QByteArray(found->gr_name) : QByteArray::number(group);
}

TargetInfo infoOf(const struct stat& status)
{
    TargetInfo info;
    if (S_ISREG(status.st_mode)) {
        info.kind = TargetKind::RegularFile;
        info.size = status.st_size;
    } else if (S_ISBLK(status.st_mode)) {
        info.kind = TargetKind::BlockDevice;
        info.device = {::major(status.st_rdev), ::minor(status.st_rdev)};
    } else {
        info.kind = TargetKind::Other;
    }
    info.groupName = groupNameOf(status.st_gid);
    return info;
}

// Creates the folder of `path` when it is missing (its own folder must
// exist): the one level that a mapped scratch file may need. `made` names
// the folder when it was made here.
int createFolderOf(const QByteArray& path, QByteArray& made)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return 0;
    const QByteArray folder = path.left(slash);
    if (::mkdir(folder.constData(), 0777) == 0) {
        made = folder;
        return 0;
    }
    return errno == EEXIST ? 0 : errno;
}

// Whether `path` still names the file open as `fd`.
bool stillNames(const QByteArray& path, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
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
        if (const int error = createFolderOf(path, madeFolder_)) {
            result.error = error;
            return result;
        }
        // Made here, or not at all: a file that appeared meanwhile is not
        // this writer's to remove again.
        flags |= O_CREAT | O_EXCL;
    } else if (S_ISBLK(named.st_mode)) {
        // Exclusive: fails with EBUSY while the device is mounted or held by
        // another exclusive user, and keeps others from mounting it meanwhile.
        flags |= O_EXCL;
    } else if (!S_ISREG(named.st_mode)) {
        // Opening a FIFO or character device can have effects of its own.
        result.info = infoOf(named);
        return result;
    }

    const int fd = ::open(path.constData(), flags, 0666);
    if (fd < 0) {
        result.error = errno;
        result.info = infoOf(named);
        removeMadeFile();
        return result;
    }
    if (flags & O_CREAT)
        madePath_ = path;
    return takeOver(fd);
}

OpenResult PosixTargetIo::adopt(int fd)
{
    close();
    return takeOver(fd);
}

// Describes what `fd` opened and keeps it when it is a block device or a
// regular file; closes it otherwise.
OpenResult PosixTargetIo::takeOver(int fd)
{
    OpenResult result;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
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
        // Asked before anything is written: a write-protected diskette
        // opens for writing, and only its first write would fail.
        int readOnly = 0;
        if (::ioctl(fd, BLKROGET, &readOnly) == 0 && readOnly != 0) {
            result.error = EROFS;
            ::close(fd);
            return result;
        }
    } else if (result.info.kind != TargetKind::RegularFile) {
        ::close(fd);
        return result;
    }
    fd_ = fd;
    blockDevice_ = result.info.kind == TargetKind::BlockDevice;
    if (blockDevice_)
        bypassCache();
    return result;
}

// Sets O_DIRECT on the open device (opened by the writer or handed over by
// the disk service alike), where the device takes sector-sized transfers
// that way.
void PosixTargetIo::bypassCache()
{
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0)
        return;
    int logicalBlock = 0;
    if (::ioctl(fd_, BLKSSZGET, &logicalBlock) != 0 || logicalBlock <= 0 || sectorSize % logicalBlock != 0)
        return;
    direct_ = (flags & O_DIRECT) != 0 || ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0;
}

int PosixTargetIo::reserve(qint64 size)
{
    struct stat status {};
    if (fd_ < 0 || blockDevice_ || ::fstat(fd_, &status) != 0 || status.st_size != 0)
        return 0;
    int error = ::posix_fallocate(fd_, 0, off_t(size));
    if (error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
        // A file system that cannot allocate ahead: the size at least,
        // checked, so that the file has a diskette's size from now on.
        error = ::ftruncate(fd_, off_t(size)) == 0 ? 0 : errno;
        if (error == 0 && (::fstat(fd_, &status) != 0 || status.st_size != size))
            error = EIO;
    }
    if (error == 0)
        return 0;
    // Back to how it was: a file that was empty is empty again, and one
    // made for this run goes, so that no file of a wrong size is left to
    // refuse the next run.
    if (madePath_.isEmpty())
        (void)!::ftruncate(fd_, 0);
    removeMadeFile();
    close();
    return error;
}

void PosixTargetIo::removeMadeFile()
{
    if (!madePath_.isEmpty() && fd_ >= 0 && stillNames(madePath_, fd_))
        ::unlink(madePath_.constData());
    if (!madeFolder_.isEmpty())
        ::rmdir(madeFolder_.constData()); // only while it is empty
    madePath_.clear();
    madeFolder_.clear();
}

IoResult PosixTargetIo::writeAt(const char* data, qint64 length, qint64 offset)
{
    // One path for both directions; a write only reads from `data`.
    IoResult result = transfer(true, const_cast<char*>(data), length, offset);
    // On the drive before the next chunk, so that the progress and a
    // Cancel follow the drive (a drive without a write cache has it then
    // already, and the flush costs nothing).
    if (result.error == 0 && blockDevice_ && ::fdatasync(fd_) != 0)
        return {-1, errno, offset};
    return result;
}

IoResult PosixTargetIo::readAt(char* data, qint64 length, qint64 offset)
{
    return transfer(false, data, length, offset);
}

// A drive reports a bad sector for the whole request it was in: the
// request is made again sector by sector, so that the first sector that
// fails is named. Sectors that go through one at a time are done; when
// all do, so is the request. On a bad diskette each sector may take the
// drive's whole retry time, so a Cancel is acted on between sectors, as
// the writer does between chunks.
IoResult PosixTargetIo::transfer(bool write, char* data, qint64 length, qint64 offset)
{
    const IoResult whole = transferOnce(write, data, length, offset);
    if (whole.bytes >= 0 || !blockDevice_ || length <= sectorSize || !isMediumError(whole.error))
        return whole;
    for (qint64 at = 0; at < length; at += sectorSize) {
        if (cancel_ && cancel_->load())
            return {-1, ECANCELED};
        const qint64 part = qMin(sectorSize, length - at);
        const IoResult one = transferOnce(write, data + at, part, offset + at);
        if (one.bytes < 0)
            return {-1, one.error, offset + at};
        if (one.bytes < part)
            return {at + one.bytes, 0};
    }
    return {length, 0};
}

IoResult PosixTargetIo::transferOnce(bool write, char* data, qint64 length, qint64 offset)
{
    char* through = data;
    if (direct_) {
        // Direct I/O moves whole sectors from memory aligned for it.
        if (length % sectorSize != 0 || offset % sectorSize != 0)
            return {-1, EINVAL};
        through = alignedBuffer(length);
        if (!through)
            return {-1, ENOMEM};
        if (write)
            std::memcpy(through, data, size_t(length));
    }
    for (;;) {
        const ssize_t done = write ? ::pwrite(fd_, through, size_t(length), off_t(offset))
                                   : ::pread(fd_, through, size_t(length), off_t(offset));
        if (done >= 0) {
            if (!write && through != data)
                std::memcpy(data, through, size_t(done));
            return {qint64(done), 0};
        }
        if (errno != EINTR)
            return {-1, errno};
    }
}

char* PosixTargetIo::alignedBuffer(qint64 length)
{
    if (length > bufferSize_) {
        void* memory = nullptr;
        const long page = ::sysconf(_SC_PAGESIZE);
        if (::posix_memalign(&memory, size_t(page > 0 ? page : 4096), size_t(length)) != 0)
            return nullptr;
        buffer_.reset(static_cast<char*>(memory));
        bufferSize_ = length;
    }
    return buffer_.get();
}

void PosixTargetIo::waitWith(const ServiceWait& wait)
{
    cancel_ = wait.cancel;
}

int PosixTargetIo::flush()
{
    return ::fsync(fd_) == 0 ? 0 : errno;
}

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
    fd_ = -1;
    blockDevice_ = false;
    direct_ = false;
    madePath_.clear();
    madeFolder_.clear();
}
