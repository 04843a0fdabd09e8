#include "diskwriter/drives/drive_settings.h"

#include "cd/ansi_text.h"
#include "cd/cd_path.h"
#include "cd/ini_file.h"
#include "cd/native_files.h"

namespace {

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

// A drive named on a line without '=' is named with no value, as "A=" is:
// it maps nothing usable, rather than leaving the drive to a fallback that
// the file did not ask for.
std::optional<QByteArray> driveOf(const IniFile& ini, const char* letter)
{
    std::optional<QByteArray> value = ini.value("DRIVES", letter);
    if (!value && ini.namesKey("DRIVES", letter))
        value = QByteArray();
    return value;
}

DriveSettings drivesOf(const IniFile& ini)
{
    DriveSettings settings;
    settings.driveA = driveOf(ini, "A");
    settings.driveB = driveOf(ini, "B");
    return settings;
}

} // namespace

DriveSettings parseDriveSettings(const QByteArray& text)
{
    return drivesOf(IniFile(text));
}

DriveSettings readDriveSettings(const QByteArray& storedPath)
{
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return {};
    const IniFileRead file = readIniFile(*path);
    if (!file.ini) {
        DriveSettings unreadable;
        unreadable.exists = true;
        unreadable.error =
            QStringLiteral("The settings file %1 cannot be read (%2).").arg(ansiToDisplay(*path), reasonOf(file.error));
        return unreadable;
    }
    DriveSettings settings = drivesOf(*file.ini);
    settings.folder = splitPath(*path).folder;
    settings.exists = true;
    return settings;
}
