#include "app/start_folder.h"

#include "cd/installation_cd.h"
#include "cd/mount_info.h"
#include "state/settings.h"

#include <QByteArrayView>
#include <QFile>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

void enterInstallationCdWhenStartedElsewhere()
{
#ifdef Q_OS_LINUX
    // ".\orvwin.ini" names the file in the current directory.
    const QByteArrayView settingsName = QByteArrayView(SettingsFileName).sliced(2);
    if (folderHoldsFile(".", settingsName))
        return;

    QFile mountTable(QStringLiteral("/proc/self/mountinfo"));
    if (!mountTable.open(QIODevice::ReadOnly))
        return;
    const std::optional<QByteArray> cd =
        findInstallationCd(parseMountInfo(mountTable.readAll()),
                           [settingsName](const QByteArray& folder) { return folderHoldsFile(folder, settingsName); });
    if (cd) {
        // Where the CD cannot be entered, the program starts where it was.
        [[maybe_unused]] const int status = ::chdir(cd->constData());
    }
#endif
}
