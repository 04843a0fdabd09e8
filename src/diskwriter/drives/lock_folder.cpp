/*
 * Picks a folder for the lock files and checks by type, owner and mode what is opened there.
 * chooseLockFolder works on paths and may create folders, but its answer is only a candidate.
 * openLockFolder opens a folder without following a link and has lockFolderProblem examine the
 * descriptor, so the verdict concerns the very folder that is handed back.
 */
#include "diskwriter/drives/lock_folder.h"

#include "cd/native_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t privateMode = 0700;

bool isPrivateFolder(const struct stat& info)
{
    // The mask 07777 takes in the setuid, setgid and sticky bits, so 02700 fails just as 0755
    // does.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == privateMode;
}

// Makes `path` a folder of the user's own, mode 0700, unless something is
// there already.
void makePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), privateMode) == 0) {
        // The umask may have taken bits away; the folder is ours, just made.
        const FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // With a umask of 0277, mkdir leaves 0500; this brings back the 0700 that
        // lockFolderProblem compares exactly.
        if (folder.isOpen())
            (void)::fchmod(folder.get(), privateMode);
    }
}

// Something at `path` that another user made: a folder or file of theirs,
// or a link (which the user would not have made there).
bool madeByAnother(const QByteArray& path)
{
    struct stat info {};
    // A path that lstat cannot examine does not count as another's, so the shared name stays the
    // choice.
    return ::lstat(path.constData(), &info) == 0 && (S_ISLNK(info.st_mode) || info.st_uid != ::geteuid());
}

// A folder of the user's own that nobody else may write to.
bool isOwnClosedFolder(const QByteArray& path)
{
    struct stat info {};
    // Looser than isPrivateFolder, since only write bits for group and others count: 0755 passes,
    // 0775 does not.
    return path.startsWith('/') && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

LockFolderChoice chooseLockFolder(const QByteArray& runtimeFolder, const QByteArray& sharedTemp, const QByteArray& home)
{
    struct stat info {};
    if (runtimeFolder.startsWith('/') && ::lstat(runtimeFolder.constData(), &info) == 0 && isPrivateFolder(info))
        return {runtimeFolder, {}};

    const QByteArray own = joinedPath(sharedTemp, "orvwin-diskwriter-" + QByteArray::number(::geteuid()));
    makePrivateFolder(own);
    // A folder of the user's own with a wrong mode, say 0755, is still chosen here;
    // lockFolderProblem then refuses it.
    if (!madeByAnother(own) || !isOwnClosedFolder(home))
        return {own, {}};
    // Under the home folder, nobody else can be there first.
    const QByteArray cache = joinedPath(home, ".cache");
    makePrivateFolder(cache);
    // A .cache that existed already keeps its mode, so it is tested like the home folder.
    if (!isOwnClosedFolder(cache))
        return {own, {}};
    const QByteArray instead = joinedPath(cache, "orvwin-diskwriter");
    makePrivateFolder(instead);
    return {instead, own};
}

std::optional<Refusal> lockFolderProblem(int folderFd, const QByteArray& path)
{
    using namespace drive_messages;
    struct stat info {};
    if (::fstat(folderFd, &info) != 0) {
        // Saved first, because building the message may overwrite errno.
        const int error = errno;
        return notExamined(lockFolderNamed(path), error);
    }
    if (!S_ISDIR(info.st_mode))
        return notAFolder(lockFolderNamed(path));
    if (info.st_uid != ::geteuid())
        return ofAnotherUser(lockFolderNamed(path));
    if ((info.st_mode & 07777) != privateMode)
        return openToOthers(lockFolderNamed(path), unsigned(info.st_mode & 07777));
    return std::nullopt;
}

OrRefusal<FileDescriptor> openLockFolder(const QByteArray& path)
{
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        const int error = errno;
        struct stat named {};
        // With O_DIRECTORY, a link may be reported as ENOTDIR instead of ELOOP, so lstat is asked
        // as well.
        if (error == ELOOP || (::lstat(path.constData(), &named) == 0 && S_ISLNK(named.st_mode)))
            return drive_messages::isASymbolicLink(drive_messages::lockFolderNamed(path));
        return drive_messages::stepFailed(drive_messages::lockFolderNamed(path), drive_messages::FileStep::Open, error);
    }
    if (std::optional<Refusal> problem = lockFolderProblem(folder.get(), path))
        return *std::move(problem);
    return folder;
}

std::optional<Refusal> ownFileProblem(int fd, const QString& named)
{
    using namespace drive_messages;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        return notExamined(named, error);
    }
    if (!S_ISREG(info.st_mode))
        return notARegularFile(named);
    // Exactly one name is required: a second hard link fails, and so does a deleted file, whose
    // count is 0.
    if (info.st_nlink != 1)
        return hardLinked(named);
    if (info.st_uid != ::geteuid())
        return ofAnotherUser(named);
    return std::nullopt;
}

Refusal ownFileOpenProblem(int error, const QString& named, drive_messages::FileStep step)
{
    if (error == ELOOP)
        return drive_messages::isASymbolicLink(named);
    return drive_messages::stepFailed(named, step, error);
}
