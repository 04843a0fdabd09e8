#include "cd/raw_file.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include "cd/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#include <QFileInfo>
#endif

namespace {

#ifdef Q_OS_UNIX
ReadError errorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ReadError::NotFound;
    case EACCES:
    case EPERM:
        return ReadError::NoPermission;
    default:
        return ReadError::ReadFailed;
    }
}
#endif

// Reads a file of `length` bytes through `readChunk` (the count read, 0 at
// the end of the file, or -1 on an error) into one buffer, refusing a file
// over `maxBytes` before allocating anything for it. Then reads on to the
// end of the file, within the limit: the kernel's own files (under /proc)
// report a length of 0 whatever they hold, and a file may have grown since
// its length was asked.
template <typename ReadChunk>
RawFile readToEnd(qint64 length, qint64 maxBytes, ReadChunk readChunk)
{
    RawFile result;
    if (length > maxBytes) {
        result.error = ReadError::TooLarge;
        return result;
    }
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 done = 0; done < length;) {
        const qint64 got = readChunk(bytes.data() + done, length - done);
        if (got < 0) {
            result.systemError = errno;
            result.error = ReadError::ReadFailed;
            result.failedAt = done;
            return result;
        }
        if (got == 0) {
            result.error = ReadError::ShortRead;
            return result;
        }
        done += got;
    }
    // Usually this first read finds the end at once, and the buffer read
    // above is the result as it stands.
    char more[16 * 1024];
    for (;;) {
        const qint64 got = readChunk(more, qint64(sizeof more));
        if (got < 0) {
            result.error = ReadError::ReadFailed;
            return result;
        }
        if (got == 0)
            break;
        if (bytes.size() + got > maxBytes) {
            result.error = ReadError::TooLarge;
            return result;
        }
        bytes.append(more, got);
    }
    result.bytes = std::move(bytes);
    return result;
}

} // namespace

RawFile readWholeFile(const QByteArray& nativePath, qint64 maxBytes)
{
    RawFile result;
    // A NUL would end the name early for the system, naming another file.
    if (nativePath.isEmpty() || nativePath.contains('\0')) {
        result.error = ReadError::NotFound;
        return result;
    }

#ifdef Q_OS_UNIX
    // Look at what the path names before opening it: opening some devices
    // has effects of its own.
    struct stat named {};
    if (::stat(nativePath.constData(), &named) != 0) {
        result.error = errorFromErrno(errno);
        return result;
    }
    if (!S_ISREG(named.st_mode)) {
        result.error = ReadError::NotRegular;
        return result;
    }
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for
    // one. The type is then checked on the open descriptor itself, so
    // nothing can swap the file between the check and the read.
    const FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        result.error = errorFromErrno(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        result.error = ReadError::ReadFailed;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = ReadError::NotRegular;
        return result;
    }
    return readToEnd(info.st_size, maxBytes, [&file](char* into, qint64 count) -> qint64 {
        for (;;) {
            const ssize_t got = ::read(file.get(), into, size_t(count));
            if (got >= 0 || errno != EINTR)
                return got;
        }
    });
#else
    const QString path = QFile::decodeName(nativePath);
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = ReadError::NotFound;
        return result;
    }
    if (!info.isFile()) {
        result.error = ReadError::NotRegular;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.error() == QFileDevice::PermissionsError ? ReadError::NoPermission : ReadError::ReadFailed;
        return result;
    }
    return readToEnd(file.size(), maxBytes, [&file](char* into, qint64 count) { return file.read(into, count); });
#endif
}

bool isRegularFile(const QByteArray& nativePath)
{
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return false;
#ifdef Q_OS_UNIX
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0 && S_ISREG(info.st_mode);
#else
    return QFileInfo(QFile::decodeName(nativePath)).isFile();
#endif
}
