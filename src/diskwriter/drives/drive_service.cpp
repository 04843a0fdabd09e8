/*
 * Puts a drive into words for display, and gives each disk service a deferred listing built on its
 * own floppyDrives().
 */
#include "diskwriter/drives/drive_service.h"

#include "cd/ansi_text.h"
#include "diskwriter/terms/diskette_capacity.h"

#include <QTimer>

QString ServiceDrive::description() const
{
    QStringList parts;
    // The outer trim matters when one name is empty: "" and "FD-05PUB" join to " FD-05PUB".
    const QString name = QStringList{vendor.trimmed(), model.trimmed()}.join(QLatin1Char(' ')).trimmed();
    if (!name.isEmpty())
        parts.append(name);
    parts.append(ansiToDisplay(device));
    if (size > 0)
        parts.append(diskette::capacityName(size));
    return parts.join(QStringLiteral(", "));
}

void DriveService::listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed)
{
    QTimer::singleShot(0, context, [this, listed = std::move(listed)] { listed(floppyDrives()); });
}
