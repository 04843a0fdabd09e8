#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Paths and folders as native bytes, as the file system wants them, so
// that a name that is not valid in the local encoding is still found.

// `name` in `folder`; just `name` for an empty folder.
QByteArray joinedPath(const QByteArray& folder, const QByteArray& name);

// A path's folder and last name: "a/b/c" gives ("a/b", "c"), a bare "c"
// gives ("", "c"), "/c" gives ("/", "c"); slashes at the end are ignored
// ("a/b/" gives ("a", "b")). Only '/' separates: a path written the Windows
// way has its backslashes turned first.
struct PathParts {
    QByteArray folder;
    QByteArray name;
};
PathParts splitPath(const QByteArray& path);

// The process's current directory, byte for byte; empty when it cannot be
// told (it was removed).
QByteArray currentFolder();

bool pathExists(const QByteArray& nativePath);
bool isFolder(const QByteArray& nativePath);

// The names in a folder, "." and ".." left out, in byte order; none when
// the folder cannot be read.
QByteArrayList folderEntries(const QByteArray& folder);
