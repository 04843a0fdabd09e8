#include "diskwriter/drives/drive_settings.h"

#include "cd/cd_path.h"
#include "cd/ini_file.h"
#include "cd/native_files.h"
#include "diskwriter/messages/drive_messages.h"

namespace {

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

OrRefusal<DriveSettings> readDriveSettings(const QByteArray& storedPath)
{
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return DriveSettings();
    const IniFileRead file = readIniFile(*path);
    if (!file.ini)
        return drive_messages::settingsUnreadable(*path, file.error);
    DriveSettings settings = drivesOf(*file.ini);
    settings.folder = splitPath(*path).folder;
    settings.exists = true;
    return settings;
}
