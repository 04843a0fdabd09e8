#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Paths and folders as native bytes, as the file system wants them, so
// that a name that is not valid in the local encoding is still found.

// `name` in `folder`; just `name` for an empty folder.
QByteArray joinedPath(const QByteArray& folder, const QByteArray& name);

// The process's current directory, byte for byte; empty when it cannot be
// told (it was removed).
QByteArray currentFolder();

bool pathExists(const QByteArray& nativePath);
bool isFolder(const QByteArray& nativePath);

// The names in a folder, "." and ".." left out, in byte order; none when
// the folder cannot be read.
QByteArrayList folderEntries(const QByteArray& folder);
