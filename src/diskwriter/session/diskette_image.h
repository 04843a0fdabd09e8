#pragma once

#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QString>

// Reads the image named by `storedPath` (a CD path: any case, backslashes
// allowed), as the companion passes it, into memory, and checks it: a raw
// image of one of the standard diskette capacities, or a refusal that says
// why not.
OrRefusal<QByteArray> loadDisketteImage(const QByteArray& storedPath);

// The image's name for the user: its last path component, as displayed
// text ("DISK0.DSK" for "disks\DISK0.DSK"; see argument_text.h).
QString imageDisplayName(const QByteArray& storedPath);
