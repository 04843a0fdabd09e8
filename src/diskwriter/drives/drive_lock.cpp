#include "diskwriter/drives/drive_lock.h"

#include "cd/native_files.h"
#include "diskwriter/drives/lock_folder.h"
#include "diskwriter/messages/drive_messages.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// Longer than any image name the message shows.
constexpr qsizetype maxRecordedName = 1024;

// The real path of what `path` names, symbolic links resolved, also for a
// file that does not exist yet: its longest existing part is resolved and
// the rest appended, "." and ".." taken out. A relative path starts at the
// current folder. Paths stay the file system's bytes: on POSIX systems a
// std::filesystem::path holds them unconverted.
QByteArray canonicalPath(const QByteArray& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path.toStdString(), error);
    if (error)
        return path;
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, error);
    return QByteArray::fromStdString(error ? absolute.string() : real.string());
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
        return "block-" + QByteArray::number(::major(named.st_rdev)) + '-' + QByteArray::number(::minor(named.st_rdev));
    const QByteArray hash = QCryptographicHash::hash(canonicalPath(targetPath), QCryptographicHash::Sha256);
    return "file-" + hash.toHex().left(24);
}

QByteArray DriveLock::defaultFolder()
{
    return defaultFolderChoice().folder;
}

LockFolderChoice DriveLock::defaultFolderChoice()
{
    return chooseLockFolder(qgetenv("XDG_RUNTIME_DIR"), "/tmp", qgetenv("HOME"));
}

DriveLock::DriveLock(QByteArray folder, QByteArray key)
    : folder_(std::move(folder)), name_("orvwin-diskwriter-" + key + ".lock"), path_(joinedPath(folder_, name_))
{
}

DriveLock::~DriveLock()
{
    release();
}

DriveLock::State DriveLock::fail(Refusal why)
{
    closeLockFile();
    refusal_ = std::move(why);
    state_ = State::Failed;
    return state_;
}

bool DriveLock::openFolder()
{
    if (folderFd_.isOpen())
        return true;
    OrRefusal<FileDescriptor> opened = openLockFolder(folder_);
    if (!opened.ok()) {
        fail(opened.refusal());
        return false;
    }
    folderFd_ = std::move(*opened);
    return true;
}

bool DriveLock::openLockFile()
{
    const QString named = drive_messages::lockFileNamed(path_);
    // A new lock file of this writer's own, or else the one already there,
    // only to be locked: this writer writes only to a file it has made.
    fd_.reset(::openat(folderFd_.get(), name_.constData(), O_RDWR | O_CREAT | O_EXCL | ownFileOpenFlags, 0600));
    madeHere_ = fd_.isOpen();
    if (!fd_.isOpen() && errno == EEXIST)
        fd_.reset(::openat(folderFd_.get(), name_.constData(), O_RDONLY | ownFileOpenFlags));
    if (!fd_.isOpen()) {
        fail(ownFileOpenProblem(errno, named, drive_messages::FileStep::Make));
        return false;
    }
    if (std::optional<Refusal> problem = ownFileProblem(fd_.get(), named)) {
        fail(*std::move(problem));
        return false;
    }
    return true;
}

bool DriveLock::stillAtItsPath() const
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd_.get(), &opened) == 0
           && ::fstatat(folderFd_.get(), name_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void DriveLock::closeLockFile()
{
    fd_.reset();
    madeHere_ = false;
}

DriveLock::State DriveLock::tryAcquire(const QByteArray& imageName)
{
    if (state_ == State::Acquired)
        return state_;
    if (!openFolder())
        return state_;
    // A few rounds at most: a lock file that its holder removed, or one
    // left behind that is replaced by a new one, takes another round.
    for (int round = 0; round < 4; ++round) {
        if (!fd_.isOpen() && !openLockFile())
            return state_;
        int locked = 0;
        do {
            locked = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK)
                return fail(drive_messages::stepFailed(drive_messages::lockFileNamed(path_),
                                                       drive_messages::FileStep::Lock, error));
            holderImage_ = recordedName(fd_.get());
            state_ = State::Busy;
            return state_;
        }
        if (!stillAtItsPath()) {
            // Its holder removed it while this writer waited.
            closeLockFile();
            continue;
        }
        if (!madeHere_) {
            // Left behind by a writer that is gone. Locked, it is safe to
            // remove; a new one takes its place.
            ::unlinkat(folderFd_.get(), name_.constData(), 0);
            closeLockFile();
            continue;
        }
        const QByteArray name = imageName.left(maxRecordedName);
        (void)!::pwrite(fd_.get(), name.constData(), size_t(name.size()), 0);
        holderImage_.clear();
        state_ = State::Acquired;
        return state_;
    }
    return fail(drive_messages::keepsChanging(drive_messages::lockFileNamed(path_)));
}

void DriveLock::release()
{
    // The file goes while it is still locked, so that no other writer
    // takes a lock on a file that is no longer there.
    if (state_ == State::Acquired && stillAtItsPath())
        ::unlinkat(folderFd_.get(), name_.constData(), 0);
    closeLockFile();
    state_ = State::Free;
    holderImage_.clear();
}
