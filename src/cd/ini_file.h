#pragma once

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
