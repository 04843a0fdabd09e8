/*
 * On Unix, reads in chunks of up to 4096 bytes until a read gives nothing, so no stated length
 * matters; an error partway discards what was already read.
 */
#include "cd/kernel_file.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include "cd/file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#else
#include <QFile>
#endif

std::optional<QByteArray> readKernelFile(const QByteArray& path, qint64 maxBytes)
{
#ifndef Q_OS_UNIX
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(maxBytes);
#else
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen())
        return std::nullopt;
    QByteArray text;
    char buffer[4096];
    bool failed = false;
    while (text.size() < maxBytes) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, qsizetype(got));
    }
    if (failed)
        return std::nullopt;
    // The last chunk can pass the limit: with `maxBytes` 64, a first read of 100 bytes is cut
    // here.
    return text.left(maxBytes);
#endif
}
