/*
 * Supplies the default lock folder and target I/O where the environment sets none, so callers need
 * no check.
 */
#include "diskwriter/writer_environment.h"

#include "diskwriter/drive_lock.h"
#include "diskwriter/posix_target_io.h"

QByteArray WriterEnvironment::effectiveLockFolder() const
{
    return lockFolder.isEmpty() ? DriveLock::defaultFolder() : lockFolder;
}

std::unique_ptr<TargetIo> WriterEnvironment::createIo() const
{
    if (makeIo)
        return makeIo();
    return std::make_unique<PosixTargetIo>();
}
