#pragma once

#include <QByteArray>

#include <optional>

// Reads a file of the kernel's (a sysfs attribute, /proc/self/mountinfo)
// to its end. Such files state no true length, so they are read until the
// kernel says there is no more, up to `maxBytes`. Nothing when the file
// cannot be opened or read.
std::optional<QByteArray> readKernelFile(const QByteArray& path, qint64 maxBytes);
