#include "diskwriter/terms/drive_record.h"

#include "diskwriter/terms/diskette_capacity.h"

#include <QCryptographicHash>

DriveRecord DriveRecord::of(const QString& imageName, const QByteArray& image, const QDateTime& at)
{
    const qint64 track = diskette::trackBytes(image.size());
    const QByteArray first = image.left(track > 0 ? track : diskette::sectorSize);
    return {imageName, at.toUTC(), first.size(), digestOf(first)};
}

QByteArray DriveRecord::digestOf(const QByteArray& track)
{
    return QCryptographicHash::hash(track, QCryptographicHash::Sha256);
}

bool DriveRecord::isRecentAt(const QDateTime& now) const
{
    // Only before now: a record dated later (a clock set back, a file
    // planted) is no recent writing.
    const qint64 age = writtenAt.secsTo(now);
    return age >= 0 && age <= lifetimeSeconds;
}

bool DriveRecord::isOfAnotherImage(const QString& name) const
{
    return imageName.compare(name, Qt::CaseInsensitive) != 0;
}
