#pragma once

#include "cd/mount_info.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

// Finding the mounted installation CD for a program started elsewhere (from
// the desktop's menu, in the home folder).
//
// A mount point may be the CD when its file system is a CD's or DVD's
// (ISO 9660, UDF), wherever it is mounted, or when it is mounted at or
// below /media, /run/media or /mnt, where desktops and people mount
// removable media of every kind (a CD copied to a USB stick, an image
// mounted by hand).
bool mayBeInstallationCd(const MountEntry& entry);

// Whether a folder's root holds the CD's settings file; tests give a fake.
using HoldsSettingsFile = std::function<bool(const QByteArray& folder)>;

// The mount point of the one installation CD among `mounts`: the candidates
// whose root holds the settings file. Nothing when there is none, or when
// there are several and the choice would be a guess. A mount point listed
// more than once (a file system mounted over another) counts once.
std::optional<QByteArray> findInstallationCd(const QList<MountEntry>& mounts, const HoldsSettingsFile& holdsSettings);

// Whether `folder` holds a regular file (symbolic links followed) named
// `fileName` in any mix of upper and lower case: "orvwin.ini" finds
// ORVWIN.INI. Only the folder itself is listed.
bool folderHoldsFile(const QByteArray& folder, QByteArrayView fileName);
