/*
 * Parses INI text once, in the constructor, into a list of sections with their entries, and
 * answers lookups by walking that list. Names and values are stored as bytes in their original
 * spelling; case is ignored only when names are compared. readIniFile puts a size-limited file
 * read in front and passes the read error on, leaving ini empty unless the read succeeded.
 */
#include "cd/ini_file.h"

#include <QSet>

namespace {

// What the Windows profile reader counts as white space: the space, the
// characters 9 to 13, and the DOS end-of-file mark (26, Ctrl-Z) that files
// from old CDs carry at their end.
bool isBlank(char c)
{
    return c == ' ' || (c >= 9 && c <= 13) || c == 26;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QByteArrayView unquoted(QByteArrayView value)
{
    // The size test keeps a lone quote character from matching itself as a pair. One matching pair
    // is removed, so ''a'' becomes 'a'.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

QByteArrayView beforeNul(QByteArrayView text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.first(nul);
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QByteArray& text)
{
    // The views below only point into text; toByteArray copies whatever is stored, so the sections
    // outlive it.
    QByteArrayView rest(text);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);

    QSet<QByteArray> seenSections; // lower case, so that a garbage file stays linear
    Section* current = nullptr;    // null: before any section, or in a repeated one
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n')
            ++end;
        const QByteArrayView line = trimmed(rest.first(end));
        // CR LF counts as one line break, and a lone CR or LF ends a line too. In a=1\r\nb=2, end
        // moves from 3 to 4 and the rest starts at b.
        if (end < rest.size() && rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n')
            ++end;
        rest = end < rest.size() ? rest.sliced(end + 1) : QByteArrayView();

        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // An unclosed header leaves the current section open, so the entries after it still
            // belong there.
            if (close < 0)
                continue; // not a section header
            const QByteArrayView name = trimmed(line.sliced(1, close - 1));
            current = nullptr;
            const QByteArray folded = name.toByteArray().toLower();
            if (!seenSections.contains(folded)) {
                seenSections.insert(folded);
                sections_.append(Section{name.toByteArray(), {}});
                // Points into the list, which a later append may move; that is harmless because
                // current is cleared and set anew around each append.
                current = &sections_.back();
            }
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!current || equals < 0)
            continue;
        const QByteArrayView key = trimmed(line.first(equals));
        // The order matters: blanks outside the quotes go first, so those inside survive, and the
        // cut at a NUL comes last, so that it cannot separate a pair of quotes. The split is at
        // the first equals sign: a=b=c gives b=c.
        const QByteArrayView value = beforeNul(unquoted(trimmed(line.sliced(equals + 1))));
        current->entries.append(Entry{key.toByteArray(), value.toByteArray()});
    }
}

std::optional<QByteArray> IniFile::value(QByteArrayView section, QByteArrayView key) const
{
    for (const Section& candidate : sections_) {
        if (!sameName(candidate.name, section))
            continue;
        // Repeated keys are all stored, but the first one answers.
        for (const Entry& entry : candidate.entries)
            if (sameName(entry.key, key))
                return entry.value;
        return std::nullopt; // only the first section of a name counts
    }
    return std::nullopt;
}

IniFileRead readIniFile(const QByteArray& nativePath)
{
    const RawFile file = readWholeFile(nativePath, MaxIniFileBytes);
    IniFileRead read;
    read.error = file.error;
    if (file.ok())
        read.ini.emplace(file.bytes);
    return read;
}
