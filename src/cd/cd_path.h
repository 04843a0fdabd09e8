#pragma once

#include <QByteArray>

#include <optional>

// Paths from the CD's settings are written the Windows way: backslashes and
// any mix of upper and lower case ("docs\readme.orv" for DOCS/README.ORV).
// On a case-sensitive file system this finds the file they mean.
//
// The path is first tried exactly as stored. When nothing of that name
// exists, backslashes are taken as separators and each component is matched
// without regard to case against the entries of the folder reached so far
// (the exact spelling first, then the first match in byte order; only a
// folder where more of the path follows), in the Windows-1252 spelling of
// the settings or the local one.
// "." and ".." are kept as they are and never matched, the lookup only reads
// folders named by the path itself, and nothing is ever created.
//
// Returns the native path (bytes, as the file system wants them) of what the
// stored path names, or nothing when no match exists.
std::optional<QByteArray> resolveCdPath(const QByteArray& storedPath);
