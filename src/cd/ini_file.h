#pragma once

#include "cd/raw_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The text of an INI file, with the lookup rules of the Windows profile
// functions (see profile_string.h for the whole of them).
//
// A file that begins with a byte-order mark is Unicode text: FF FE UTF-16
// little-endian, FE FF UTF-16 big-endian, EF BB BF UTF-8. Every other file is
// Windows-1252 bytes, whatever bytes it holds. The values of a Unicode file
// come back as Windows-1252 bytes as Windows converts them: one byte for each
// UTF-16 code unit, a best-fit stand-in or '?' for a character that code
// page cannot hold (a character outside the basic plane, as two code units,
// gives "??"); see windows_ansi.h.
//
// Only the text is kept; each lookup reads through it. A settings file is
// asked for a handful of values, and a table of its lines would take many
// times the file's size for a file of short lines.
class IniFile {
public:
    // Takes the file's bytes as read.
    explicit IniFile(QByteArray bytes);

    // The value of `key` in the first section named `section` as the file
    // holds it: white space around it trimmed, ending at a NUL, quotes kept.
    // Nothing where the section or the key is missing, or where the first
    // line of that key has no '=' (a key without a value).
    std::optional<QByteArray> entry(QByteArrayView section, QByteArrayView key) const;

    // The same, without one pair of quotes around it.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // Whether the first section named `section` has a line of `key`, with or
    // without a value.
    bool namesKey(QByteArrayView section, QByteArrayView key) const;

private:
    enum class Encoding {
        Ansi,
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian,
    };

    Encoding encoding_ = Encoding::Ansi;
    QByteArray ansi_; // a Windows-1252 file's bytes
    QString unicode_; // a Unicode file's text, without its byte-order mark
};

// What the profile function copies of `entry` (a value as IniFile::entry
// gives it, or a default) into a buffer of `bufferSize` bytes, the NUL not
// counted: at most bufferSize - 1 bytes, and a value in one pair of matching
// quotes (" or ') without them. The closing quote counts against the
// buffer: where the buffer is just too short to take it, the last character
// copied goes with it, as in Windows' own copy.
QByteArray profileCopy(QByteArrayView entry, qsizetype bufferSize);

// The largest settings file read. A settings file of a few lines needs a few
// hundred bytes; the limit is only there to keep a file that is no settings
// file (an image, a log, a device's contents) from filling memory. 16 MiB
// takes every file a person or a tool would write, padded with comments
// (a 10 MB orvwin.ini still reads), reads and parses in a fraction of a
// second, and is the same for both programs' settings. Reading one takes at
// most three times its size in memory (a UTF-8 file while it is decoded).
inline constexpr qint64 MaxIniFileBytes = 16 * 1024 * 1024;

// An INI file read whole, as readWholeFile() reads (only a regular file, never
// blocking on anything else), at most MaxIniFileBytes.
struct IniFileRead {
    std::optional<IniFile> ini; // nothing when the file cannot be read
    ReadError error = ReadError::None;
};
IniFileRead readIniFile(const QByteArray& nativePath);
