#pragma once

#include "cd/raw_file.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The sections and keys of an INI file's text, with the lookup rules of
// getPrivateProfileString (see profile_string.h).
class IniFile {
public:
    explicit IniFile(const QByteArray& text);

    // The value of `key` in the first section named `section`, trimmed and
    // unquoted; nothing when the section or the key is missing.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

private:
    struct Entry {
        QByteArray key;
        QByteArray value;
    };
    struct Section {
        QByteArray name;
        QList<Entry> entries;
    };
    QList<Section> sections_;
};

// The largest settings file read. A settings file of a few lines needs a few
// hundred bytes; the limit is only there to keep a file that is no settings
// file (an image, a log, a device's contents) from filling memory. 16 MiB
// takes every file a person or a tool would write, padded with comments
// (a 10 MB orvwin.ini still reads), reads and parses in a fraction of a
// second, and is the same for both programs' settings.
inline constexpr qint64 MaxIniFileBytes = 16 * 1024 * 1024;

// An INI file read whole, as readWholeFile() reads (only a regular file, never
// blocking on anything else), at most MaxIniFileBytes.
struct IniFileRead {
    std::optional<IniFile> ini; // nothing when the file cannot be read
    ReadError error = ReadError::None;
};
IniFileRead readIniFile(const QByteArray& nativePath);
