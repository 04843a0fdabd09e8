#pragma once

#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A diskette image read into memory and checked: a raw image of one of the
// standard diskette capacities. A refusal carries its reason.
struct DisketteImage {
    QByteArray bytes;
    std::optional<WriteResult> refusal;

    bool ok() const { return !refusal; }
};

// Reads the image named by `storedPath` (a CD path: any case, backslashes
// allowed), as the companion passes it.
DisketteImage loadDisketteImage(const QByteArray& storedPath);

// The image's name for the user: its last path component, as displayed
// text ("DISK0.DSK" for "disks\DISK0.DSK"; see argument_text.h).
QString imageDisplayName(const QByteArray& storedPath);
