#pragma once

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
// Section and key names are matched without regard to case, white space
// around names and values is ignored, lines starting with ';' or '#' are
// comments, and a value in double quotes loses its quotes. An empty value
// counts as no value. Values stay bytes: they are paths.
struct DriveSettings {
    std::optional<QByteArray> driveA;
    std::optional<QByteArray> driveB;
    QByteArray folder; // where the file lies: relative values start there
    // Set when the file exists but cannot be read: the writer must then not
    // fall back to the real drives the user may have meant to avoid.
    QString error;

    std::optional<QByteArray> forDrive(char drive) const { return drive == 'A' ? driveA : driveB; }
};

// Parses the text of a settings file.
DriveSettings parseDriveSettings(const QByteArray& text);

// Reads the settings file named `storedPath`, found the way CD paths are
// (any case, backslashes allowed); no file gives empty settings, a file
// that cannot be read gives an error.
DriveSettings readDriveSettings(const QByteArray& storedPath);
