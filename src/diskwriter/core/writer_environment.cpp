/*
 * Falls back to the system's lock folder, UTC clock and target I/O where nothing was set; for I/O,
 * a set makeIo wins over the disk service, which wins over plain POSIX access.
 */
#include "diskwriter/writer_environment.h"

#include "diskwriter/drive_lock.h"
#include "diskwriter/posix_target_io.h"
#include "diskwriter/service_target_io.h"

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
    if (makeIo)
        return makeIo();
    if (driveService)
        return std::make_unique<ServiceTargetIo>(*driveService, effectiveLockFolder(), handoff);
    return std::make_unique<PosixTargetIo>();
}
