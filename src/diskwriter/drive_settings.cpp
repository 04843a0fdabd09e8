#include "diskwriter/drive_settings.h"

#include "cd/cd_path.h"
#include "cd/raw_file.h"
#include "cd/ansi_text.h"

#include <QByteArrayList>

namespace {

// Far more than any settings file of a few lines needs; a larger file is
// not a settings file.
constexpr qint64 maxSettingsBytes = 64 * 1024;

QByteArray unquoted(const QByteArray& value)
{
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

QString reasonOf(ReadError error)
{
    switch (error) {
    case ReadError::NoPermission:
        return QStringLiteral("permission denied");
    case ReadError::NotRegular:
        return QStringLiteral("it is not a regular file");
    case ReadError::TooLarge:
        return QStringLiteral("it is too large to be a settings file");
    default:
        return QStringLiteral("read error");
    }
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

DriveSettings parseDriveSettings(const QByteArray& text)
{
    DriveSettings settings;
    bool inDrives = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            const QByteArray section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inDrives = section.compare("DRIVES", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inDrives || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = unquoted(line.mid(equals + 1).trimmed());
        std::optional<QByteArray>* slot = nullptr;
        if (key.compare("A", Qt::CaseInsensitive) == 0)
            slot = &settings.driveA;
        else if (key.compare("B", Qt::CaseInsensitive) == 0)
            slot = &settings.driveB;
        if (!slot)
            continue;
        if (value.isEmpty())
            slot->reset();
        else
            *slot = value;
    }
    return settings;
}

DriveSettings readDriveSettings(const QByteArray& storedPath)
{
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return {};
    const RawFile file = readWholeFile(*path, maxSettingsBytes);
    if (!file.ok()) {
        DriveSettings unreadable;
        unreadable.error = QStringLiteral("The settings file %1 cannot be read (%2).")
                               .arg(ansiToDisplay(*path), reasonOf(file.error));
        return unreadable;
    }
    DriveSettings settings = parseDriveSettings(file.bytes);
    settings.folder = folderOf(*path);
    return settings;
}
