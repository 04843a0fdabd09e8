/*
 * Picks, at each call, the replacement set in the environment or else the default for the lock
 * folder, clock, I/O and keeper's socket.
 */
#include "diskwriter/session/writer_environment.h"

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/engine/posix_target_io.h"
#include "diskwriter/engine/service_target_io.h"
#include "diskwriter/handover/keeper_wire.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

QByteArray WriterEnvironment::effectiveLockFolder() const
{
    return lockFolder.isEmpty() ? DriveLock::defaultFolder() : lockFolder;
}

QDateTime WriterEnvironment::now() const
{
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

std::unique_ptr<TargetIo> WriterEnvironment::createIo() const
{
    // A set makeIo wins even over a disk service; plain POSIX I/O is left for when neither is
    // there.
    if (makeIo)
        return makeIo();
    if (driveService)
        return std::make_unique<ServiceTargetIo>(*driveService, effectiveLockFolder(), handoff);
    return std::make_unique<PosixTargetIo>();
}

QByteArray WriterEnvironment::keeperSocketOf(const QByteArray& targetPath) const
{
    if (!askKeeper)
        return {};
    if (keeperSocketFor)
        return keeperSocketFor(targetPath);
    // Only a drive this user may not open: one the user may open is
    // written directly, as ever.
    struct stat info {};
    // AT_EACCESS tests the effective user, as open() does; a drive that can be read but not
    // written still goes to the keeper.
    if (::stat(targetPath.constData(), &info) != 0 || !S_ISBLK(info.st_mode)
        || ::faccessat(AT_FDCWD, targetPath.constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return {};
    // Named by device number, so a symlink and the node it leads to give the same socket.
    return keeperSocketPath(effectiveLockFolder(), {::major(info.st_rdev), ::minor(info.st_rdev)});
}
