/*
 * Loads a diskette image into memory and turns each kind of read error into a refusal that carries
 * the path as the user gave it. The stored path is first resolved to a real one, the read is then
 * capped at the largest capacity, and the size is checked last.
 */
#include "diskwriter/session/diskette_image.h"

#include "cd/cd_path.h"
#include "cd/native_files.h"
#include "cd/raw_file.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/session/argument_text.h"
#include "diskwriter/terms/diskette_capacity.h"

QString imageDisplayName(const QByteArray& storedPath)
{
    QByteArray path = storedPath;
    path.replace('\\', '/');
    return argumentToDisplay(splitPath(path).name);
}

OrRefusal<QByteArray> loadDisketteImage(const QByteArray& storedPath)
{
    const QString name = argumentToDisplay(storedPath);
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return imageMissing(name);

    // A file larger than the largest diskette is refused before any of it
    // is read.
    RawFile file = readWholeFile(*path, diskette::largestCapacity);
    switch (file.error) {
    case ReadError::None:
        break;
    case ReadError::NotFound:
        return imageMissing(name);
    case ReadError::NotRegular:
        return imageNotAFile(name);
    case ReadError::NoPermission:
        return imageNotPermitted(name);
    case ReadError::TooLarge:
        return imageTooLarge(name);
    case ReadError::ReadFailed:
        // Without a system error number there is no cause to report, so this case ends like a
        // short read.
        if (file.systemError != 0)
            return imageReadFailure(name, file.systemError, file.failedAt);
        Q_FALLTHROUGH();
    case ReadError::ShortRead:
        return imageUnreadable(name);
    }

    // The limit above stops only files that are too large; a truncated image gets past it and is
    // refused here.
    if (!diskette::isStandardCapacity(file.bytes.size()))
        return imageNotOfDisketteSize(name, file.bytes.size());
    return std::move(file.bytes);
}
