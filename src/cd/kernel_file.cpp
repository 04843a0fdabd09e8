#include "cd/kernel_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::optional<QByteArray> readKernelFile(const QByteArray& path, qint64 maxBytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char buffer[4096];
    bool failed = false;
    while (text.size() < maxBytes) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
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
    ::close(fd);
    if (failed)
        return std::nullopt;
    return text.left(maxBytes);
}
