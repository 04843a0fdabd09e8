#pragma once

#include <QByteArray>
#include <QString>

// Files for the tests of both programs.

// A diskette image of `size` bytes whose bytes depend on `seed` and on
// their position, so that a byte written to the wrong place, a misplaced
// sector or a mix of two images shows. Its first sector ends with the boot
// signature.
QByteArray imageBytes(qint64 size, int seed = 0);

// Writes `bytes` to `path`, replacing what was there; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
// The whole file; empty when it cannot be read.
QByteArray fileBytes(const QString& path);

// Removes a folder and everything in it, names that are not valid in the
// local encoding included (Windows-1252 names on the CD), which a
// QTemporaryDir cannot remove by itself.
void removeFolderTree(const QString& folder);
