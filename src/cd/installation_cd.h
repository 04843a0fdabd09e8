#pragma once

#include "cd/mount_info.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>

// Finding the mounted installation CD for a program started elsewhere (from
// the desktop's menu, in the home folder).
//
// A mount point may be the CD when its file system is read-only, as a CD's
// and a mounted image's are, its file system lies on a block device (not a
// network, memory or user space file system, whose folders may never
// answer), and either its file system is a CD's or DVD's (ISO 9660, UDF),
// wherever it is mounted, or it is mounted at or below /media, /run/media or
// /mnt, where desktops and people mount removable media of every kind (a CD
// copied to a USB stick and mounted read-only, an image mounted by hand). A
// writable medium is never taken: a stick that happens to hold the settings
// file would otherwise have its writer run. Nor is a read-only mount of a
// writable file system (a read-only bind mount of a folder): whoever may
// write to that folder elsewhere could change what the program runs.
bool mayBeInstallationCd(const MountEntry& entry);

// Whether a folder's root holds the CD's settings file; the caller says how
// that is checked.
// It is called on threads of its own, one per candidate, at the same time,
// and must own what it uses: a thread that did not answer in time returns
// from it after the search has.
using HoldsSettingsFile = std::function<bool(const QByteArray& folder)>;

// What the search found.
struct CdSearch {
    // The mount point of the one installation CD; nothing when there is
    // none, when there are several and the choice would be a guess, or when
    // a candidate did not answer and might have been another.
    std::optional<QByteArray> cd;
    QByteArrayList found;      // the candidates whose root holds the settings file
    QByteArrayList unanswered; // the candidates that did not answer in time
};

// Looks for the installation CD among `mounts`: the candidates whose root
// holds the settings file. A mount point listed more than once (a file
// system mounted over another) counts once. Each candidate is asked on a
// thread of its own, and the search waits for their answers at most
// `timeLimit`: a file system that hangs (a dead server, a stuck device)
// leaves its thread waiting in the kernel, never the caller.
CdSearch findInstallationCd(const QList<MountEntry>& mounts, const HoldsSettingsFile& holdsSettings,
                            std::chrono::milliseconds timeLimit);

// Whether `folder` holds a regular file (symbolic links followed) named
// `fileName` in any mix of upper and lower case: "orvwin.ini" finds
// ORVWIN.INI. Only the folder itself is listed.
bool folderHoldsFile(const QByteArray& folder, QByteArrayView fileName);
