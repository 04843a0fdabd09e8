/*
 * Narrows the mount table to mount points that could be the CD, then asks about each folder on a
 * detached thread of its own. Threads and search share one block of answers under a mutex. The
 * search sleeps until the last answer or the deadline, then sorts the folders into found and
 * unanswered.
 */
#include "cd/installation_cd.h"

#include "cd/native_files.h"
#include "cd/raw_file.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

bool isAtOrBelow(const QByteArray& path, QByteArrayView folder)
{
    // The '/' after the prefix keeps the match to whole path components: "/media/cd" is below
    // "/media", "/mediafiles" is not.
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == '/');
}

QByteArrayList candidateFolders(const QList<MountEntry>& mounts)
{
    QByteArrayList folders;
    for (const MountEntry& entry : mounts) {
        if (!folders.contains(entry.mountPoint) && mayBeInstallationCd(entry))
            folders.append(entry.mountPoint);
    }
    return folders;
}

// The answers of the candidates' threads. Shared with each thread, so that
// a thread still waiting in the kernel after the search has given up on it
// writes into memory that is still there.
struct Answers {
    std::mutex mutex;
    std::condition_variable answered;
    // Empty until the folder's thread has answered, which keeps "no" apart from "no answer yet".
    QList<std::optional<bool>> holdsSettings;
    qsizetype pending = 0;

    void record(qsizetype index, bool holds)
    {
        const std::lock_guard lock(mutex);
        holdsSettings[index] = holds;
        --pending;
        answered.notify_all();
    }
};

} // namespace

bool mayBeInstallationCd(const MountEntry& entry)
{
    if (!entry.fileSystemReadOnly || !entry.isOnBlockDevice())
        return false;
    if (entry.fileSystemType == "iso9660" || entry.fileSystemType == "udf")
        return true;
    for (const QByteArrayView removableMedia : {"/media", "/run/media", "/mnt"}) {
        if (isAtOrBelow(entry.mountPoint, removableMedia))
            return true;
    }
    return false;
}

CdSearch findInstallationCd(const QList<MountEntry>& mounts, const HoldsSettingsFile& holdsSettings,
                            std::chrono::milliseconds timeLimit)
{
    const QByteArrayList folders = candidateFolders(mounts);
    const auto answers = std::make_shared<Answers>();
    // Sized and counted before a thread starts, since record() writes by index and counts down
    // from the full number.
    answers->holdsSettings.resize(folders.size());
    answers->pending = folders.size();
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // Captures by value, so that a late thread still has its own copies after the search has
        // returned.
        auto ask = [answers, holdsSettings, folder = folders.at(i), i] { answers->record(i, holdsSettings(folder)); };
        try {
            std::thread(ask).detach();
        } catch (const std::system_error&) {
            // No thread to spare: ask here, at the risk of waiting.
            ask();
        }
    }

    CdSearch search;
    std::unique_lock lock(answers->mutex);
    // Returns at once without candidates, as pending is already 0. The lock is held from here to
    // the return, so a late record() cannot change an answer while it is read.
    answers->answered.wait_until(lock, deadline, [&] { return answers->pending == 0; });
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const std::optional<bool> holds = answers->holdsSettings.at(i);
        if (!holds)
            search.unanswered.append(folders.at(i));
        else if (*holds)
            search.found.append(folders.at(i));
    }
    if (search.found.size() == 1 && search.unanswered.isEmpty())
        search.cd = search.found.constFirst();
    return search;
}

bool folderHoldsFile(const QByteArray& folder, QByteArrayView fileName)
{
    // joinedPath() gives the bare name for an empty folder, which would then be looked up in the
    // current directory.
    if (folder.isEmpty() || folder.contains('\0'))
        return false;
    const QByteArrayList names = folderEntries(folder);
    return std::any_of(names.cbegin(), names.cend(), [&](const QByteArray& name) {
        return name.compare(fileName, Qt::CaseInsensitive) == 0 && isRegularFile(joinedPath(folder, name));
    });
}
