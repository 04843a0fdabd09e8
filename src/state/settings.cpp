#include "state/settings.h"

#include "cd/profile_string.h"
#include "state/shared_state.h"

namespace {
// The read buffer: 254 characters and the terminating NUL.
constexpr int SettingBufferSize = 255;
} // namespace

void readSetting(const char* section, const char* key, QByteArray& variable)
{
    char buffer[SettingBufferSize];
    const qint16 count = qint16(getPrivateProfileString(section, key, "", buffer, SettingBufferSize, SettingsFileName));
    // A one-character value counts as a value: the test is "at least one".
    if (count >= 1)
        variable = QByteArray(buffer, count);
}

void readAllSettings()
{
    const ProfileBatch batch;
    readSetting("TEXTS", "READMEORV", gsReadmeOrv);
    readSetting("TEXTS", "READMETXT", gsReadmeTxt);
    readSetting("TEXTS", "READMEADD", gsReadmeAdd);
    readSetting("TEXTS", "PLANNINGGUIDE", gsPlanningGuide);
    readSetting("TEXTS", "USINGLVM", gsUsingLVM);
    readSetting("DISKETTES", "DISK0", gsDisk0);
    readSetting("DISKETTES", "DISK1", gsDisk1);
    readSetting("DISKETTES", "DISK2", gsDisk2);
    readSetting("DISKETTES", "DISKWRITER", gsDiskWriter);
}
