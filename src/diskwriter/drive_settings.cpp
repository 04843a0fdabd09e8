/*
 * Turns a small INI file into the paths that stand for the two drives. A stored path is resolved
 * to a real one, read whole up to a size limit and parsed; when the read fails, the settings carry
 * an error sentence in place of drive values.
 */
#include "diskwriter/drive_settings.h"

#include "cd/ansi_text.h"
#include "cd/cd_path.h"
#include "cd/ini_file.h"
#include "cd/raw_file.h"

namespace {

// Far more than any settings file of a few lines needs; a larger file is
// not a settings file.
constexpr qint64 maxSettingsBytes = 64 * 1024;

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
    // The root keeps its slash: "/x.ini" gives "/", "/a/x.ini" gives "/a", and a bare "x.ini"
    // gives an empty folder.
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

} // namespace

DriveSettings parseDriveSettings(const QByteArray& text)
{
    const IniFile ini(text);
    DriveSettings settings;
    settings.driveA = ini.value("DRIVES", "A");
    settings.driveB = ini.value("DRIVES", "B");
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
        unreadable.exists = true;
        unreadable.error =
            QStringLiteral("The settings file %1 cannot be read (%2).").arg(ansiToDisplay(*path), reasonOf(file.error));
        return unreadable;
    }
    DriveSettings settings = parseDriveSettings(file.bytes);
    // The parser sees only text, so the folder that relative drive values start from is filled in
    // here, from the resolved path.
    settings.folder = folderOf(*path);
    settings.exists = true;
    return settings;
}
