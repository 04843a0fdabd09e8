#pragma once

#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

// diskwriter.ini maps the drives to devices or to files that stand for
// diskettes:
//
//     [DRIVES]
//     A=/dev/sdb
//     B=scratch\DRIVEB.IMG
//
// It is read with the same rules as the companion's orvwin.ini (see
// cd/profile_string.h): names in any case, white space around names and
// values ignored, quotes around a value dropped, any line ends, a
// byte-order mark skipped. A line that is not "key=value" in the section,
// such as a comment, maps nothing. A drive named with an empty value is
// mapped to nothing usable, which stops the writer: it is not the same as
// a drive the file leaves out. A file that maps neither drive stops the
// writer as well. Values stay bytes: they are paths.
struct DriveSettings {
    std::optional<QByteArray> driveA; // none: the file does not map the drive
    std::optional<QByteArray> driveB;
    QByteArray folder;   // where the file lies: relative values start there
    bool exists = false; // there is a settings file

    std::optional<QByteArray> forDrive(char drive) const { return drive == 'A' ? driveA : driveB; }
};

// Parses the text of a settings file.
DriveSettings parseDriveSettings(const QByteArray& text);

// Reads the settings file named `storedPath`, found the way CD paths are
// (any case, backslashes allowed); no file gives empty settings. A file
// that is there but cannot be read is refused: the writer must then not
// fall back to the real drives the user may have meant to avoid.
OrRefusal<DriveSettings> readDriveSettings(const QByteArray& storedPath);
