/*
 * Picks the working directory at start-up and returns the outcome as a StartPlace: cdFolder is the
 * folder taken, problem the text for the user, and both may stay empty. A named folder is tried
 * alone, then the current directory if it holds the settings file, then, on Linux, a mounted CD.
 * Moves go through changeTo, which affects the whole process, so relative paths resolve against
 * the new folder from then on.
 */
#include "app/start_folder.h"

#include "cd/ansi_text.h"
#include "cd/folder_probe.h"
#include "cd/installation_cd.h"
#include "cd/mount_info.h"
#include "cd/native_files.h"
#include "cd/raw_file.h"
#include "state/settings.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

// ".\orvwin.ini" names the file in the current directory.
QByteArrayView settingsName()
{
    // Without its first two characters the name is bare and can be compared with folder entries.
    return QByteArrayView(SettingsFileName).sliced(2);
}

QByteArray listed(const QByteArrayList& folders)
{
    QByteArrayList names;
    for (const QByteArray& folder : folders)
        names.append(nativePathToAnsi(folder));
    return names.join(", ");
}

// Moves to `folder`; the reason when that fails, empty when it does not.
QByteArray changeTo(const QByteArray& folder)
{
#ifdef Q_OS_UNIX
    if (::chdir(folder.constData()) != 0)
        return QByteArray(std::strerror(errno));
    return {};
#else
    return QDir::setCurrent(QFile::decodeName(folder)) ? QByteArray() : QByteArray("it cannot be opened");
#endif
}

StartPlace enterNamedFolder(const QByteArray& named)
{
    StartPlace place;
    // A file, as a file manager hands over what the user opened (the
    // settings file), names its folder.
    QByteArray folder = named;
    if (isRegularFile(named)) {
        // /cd/orvwin.ini gives /cd and a bare orvwin.ini gives "."; /orvwin.ini needs its own
        // case, because left(0) would be empty.
        const qsizetype slash = named.lastIndexOf('/');
        folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : named.left(slash);
    }
    if (const QByteArray why = changeTo(folder); !why.isEmpty()) {
        place.problem = nativePathToAnsi(named) + " cannot be opened (" + why + ")";
        return place;
    }
    // Read after the move. A folder without the settings file is still entered and kept; only the
    // problem text tells of it.
    place.cdFolder = currentFolder();
    if (!folderHoldsFile(".", settingsName()))
        place.problem = nativePathToAnsi(place.cdFolder) + " holds no " + settingsName().toByteArray();
    return place;
}

StartPlace enterMountedCd(std::chrono::milliseconds answerLimit)
{
    StartPlace place;
#ifdef Q_OS_LINUX
    const std::optional<QList<MountEntry>> mounts = readMountInfo();
    if (!mounts)
        return place;
    const CdSearch search = findInstallationCd(
        *mounts, [](const QByteArray& folder) { return folderHoldsFileApart(folder, settingsName()); }, answerLimit);
    // Silence outranks several finds, since the count of finds is not final while a mount has yet
    // to answer.
    if (!search.unanswered.isEmpty()) {
        place.problem = listed(search.unanswered) + (search.unanswered.size() == 1 ? " does" : " do")
                        + " not answer: no CD was taken";
    } else if (search.found.size() > 1) {
        place.problem = "Several CDs are mounted (" + listed(search.found) + "): none was taken";
    }
    // Where the CD cannot be entered, the program starts where it was.
    if (search.cd && changeTo(*search.cd).isEmpty())
        place.cdFolder = *search.cd;
#else
    Q_UNUSED(answerLimit);
#endif
    return place;
}

} // namespace

StartPlace enterStartFolder(const QByteArray& namedFolder, std::chrono::milliseconds answerLimit)
{
    // A named folder that cannot be entered is reported, with no fallback to the searches below.
    if (!namedFolder.isEmpty())
        return enterNamedFolder(namedFolder);
    if (folderHoldsFile(".", settingsName())) {
        StartPlace place;
        place.cdFolder = currentFolder();
        return place;
    }
    return enterMountedCd(answerLimit);
}
