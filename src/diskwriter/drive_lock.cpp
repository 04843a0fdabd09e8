#include "diskwriter/drive_lock.h"

#include <QCryptographicHash>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Longer than any image name the message shows.
constexpr qsizetype maxRecordedName = 1024;

QByteArray currentFolder()
{
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        return "/";
    QByteArray result(folder);
    std::free(folder);
    return result;
}

// The real path of what `path` names, symbolic links resolved, also for a
// file that does not exist yet: its longest existing part is resolved and
// the rest appended as it is.
QByteArray canonicalPath(const QByteArray& path)
{
    const QByteArray absolute = path.startsWith('/') ? path : currentFolder() + '/' + path;
    QByteArray head = absolute;
    QByteArray rest;
    for (;;) {
        if (char* real = ::realpath(head.constData(), nullptr)) {
            QByteArray result(real);
            std::free(real);
            if (result.endsWith('/') && rest.startsWith('/'))
                result.chop(1);
            return result + rest;
        }
        const qsizetype slash = head.lastIndexOf('/');
        if (slash < 0)
            return absolute;
        rest.prepend(head.mid(slash));
        head = slash == 0 ? QByteArray("/") : head.left(slash);
    }
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

QByteArray recordedName(int fd)
{
    QByteArray name(maxRecordedName, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, name.data(), size_t(name.size()), 0);
    name.resize(got > 0 ? qsizetype(got) : 0);
    return name;
}

} // namespace

QByteArray DriveLock::keyFor(const QByteArray& targetPath)
{
    struct stat named {};
    if (::stat(targetPath.constData(), &named) == 0 && S_ISBLK(named.st_mode))
        return "block-" + QByteArray::number(::major(named.st_rdev)) + '-'
            + QByteArray::number(::minor(named.st_rdev));
    const QByteArray hash = QCryptographicHash::hash(canonicalPath(targetPath), QCryptographicHash::Sha256);
    return "file-" + hash.toHex().left(24);
}

QByteArray DriveLock::defaultFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.startsWith('/') && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && ::access(runtime.constData(), W_OK) == 0)
        return runtime;
    return "/tmp";
}

DriveLock::DriveLock(QByteArray folder, QByteArray key)
    : path_((folder.endsWith('/') ? folder : folder + '/') + "orvwin-diskwriter-" + key + ".lock")
{
}

DriveLock::~DriveLock()
{
    release();
}

DriveLock::State DriveLock::tryAcquire(const QByteArray& imageName)
{
    if (state_ == State::Acquired)
        return state_;
    // A few rounds at most: only a lock file replaced under our feet (by
    // someone else's cleaning) takes another round.
    for (int round = 0; round < 3; ++round) {
        if (fd_ < 0) {
            fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
            // Another user's lock file in a shared folder: it can still be
            // locked, only not written.
            if (fd_ < 0 && errno == EACCES)
                fd_ = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
            if (fd_ < 0) {
                error_ = errno;
                state_ = State::Failed;
                return state_;
            }
        }
        int locked = 0;
        do {
            locked = ::flock(fd_, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            if (errno == EWOULDBLOCK) {
                holderImage_ = recordedName(fd_);
                state_ = State::Busy;
                return state_;
            }
            error_ = errno;
            state_ = State::Failed;
            ::close(fd_);
            fd_ = -1;
            return state_;
        }
        if (!sameFile(fd_, path_)) {
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        const QByteArray name = imageName.left(maxRecordedName);
        if (::ftruncate(fd_, 0) == 0)
            (void)!::pwrite(fd_, name.constData(), size_t(name.size()), 0);
        holderImage_.clear();
        state_ = State::Acquired;
        return state_;
    }
    error_ = EAGAIN;
    state_ = State::Failed;
    return state_;
}

void DriveLock::release()
{
    if (fd_ >= 0) {
        // The name goes first, so that nobody reads it as current while the
        // lock is free.
        if (state_ == State::Acquired)
            (void)!::ftruncate(fd_, 0);
        ::close(fd_);
    }
    fd_ = -1;
    state_ = State::Free;
    holderImage_.clear();
}
