#include "diskwriter/session/diskette_image.h"

#include "cd/cd_path.h"
#include "cd/native_files.h"
#include "cd/raw_file.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/session/argument_text.h"
#include "diskwriter/terms/diskette_capacity.h"

namespace {

DisketteImage refused(const QString& message)
{
    DisketteImage image;
    image.refusal = WriteResult{Outcome::ImageRefused, message};
    return image;
}

} // namespace

QString imageDisplayName(const QByteArray& storedPath)
{
    QByteArray path = storedPath;
    path.replace('\\', '/');
    return argumentToDisplay(splitPath(path).name);
}

DisketteImage loadDisketteImage(const QByteArray& storedPath)
{
    const QString name = argumentToDisplay(storedPath);
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return refused(QStringLiteral("The image file %1 does not exist. Nothing was written.").arg(name));

    // A file larger than the largest diskette is refused before any of it
    // is read.
    RawFile file = readWholeFile(*path, diskette::largestCapacity);
    switch (file.error) {
    case ReadError::None:
        break;
    case ReadError::NotFound:
        return refused(QStringLiteral("The image file %1 does not exist. Nothing was written.").arg(name));
    case ReadError::NotRegular:
        return refused(
            QStringLiteral("%1 is not a file, so it cannot be a diskette image. Nothing was written.").arg(name));
    case ReadError::NoPermission:
        return refused(
            QStringLiteral("The image file %1 cannot be read: permission denied. Nothing was written.").arg(name));
    case ReadError::TooLarge:
        return refused(QStringLiteral("The image file %1 is larger than any diskette (at most %2). "
                                      "Nothing was written.")
                           .arg(name, diskette::capacityName(diskette::largestCapacity)));
    case ReadError::ReadFailed:
        if (file.systemError != 0) {
            DisketteImage image;
            image.refusal = imageReadFailure(name, file.systemError, file.failedAt);
            return image;
        }
        Q_FALLTHROUGH();
    case ReadError::ShortRead:
        return refused(QStringLiteral("The image file %1 could not be read. Nothing was written.").arg(name));
    }

    const qint64 size = file.bytes.size();
    if (!diskette::isStandardCapacity(size)) {
        return refused(QStringLiteral("The image file %1 holds %2 bytes, which is not the size of a diskette "
                                      "(%3). Only raw diskette images can be written. Nothing was written.")
                           .arg(name)
                           .arg(size)
                           .arg(diskette::standardCapacities()));
    }
    DisketteImage image;
    image.bytes = std::move(file.bytes);
    return image;
}
