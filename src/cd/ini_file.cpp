#include "cd/ini_file.h"

#include "cd/ansi_text.h"
#include "cd/windows_ansi.h"
#include "cd/windows_utf8.h"

#include <QStringDecoder>

#include <algorithm>
#include <string_view>

namespace {

// The file's text as Windows-1252 bytes (char) or UTF-16 code units
// (char16_t). Every rule of the format is about ASCII characters, so one
// reader serves both.
template <typename Unit>
using Text = std::basic_string_view<Unit>;

// What the Windows profile reader counts as white space: the space, the
// characters 9 to 13, and the DOS end-of-file mark (26, Ctrl-Z) that files
// from old CDs carry at their end. No other character, not even a
// no-break space.
template <typename Unit>
bool isBlank(Unit c)
{
    return c == ' ' || (c >= 9 && c <= 13) || c == 26;
}

template <typename Unit>
Text<Unit> trimmed(Text<Unit> text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A name or value ends at a NUL, as the C string it becomes.
template <typename Unit>
Text<Unit> beforeNul(Text<Unit> text)
{
    return text.substr(0, std::min(text.size(), text.find(Unit(0))));
}

template <typename Unit>
Unit asciiLower(Unit c)
{
    return c >= 'A' && c <= 'Z' ? Unit(c + ('a' - 'A')) : c;
}

// Names are compared without regard to the case of ASCII letters only:
// "CAFÉ" and "café" are two names.
template <typename Unit>
bool sameName(Text<Unit> a, Text<Unit> b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](Unit x, Unit y) { return asciiLower(x) == asciiLower(y); });
}

// The value of `key` in the first section named `section` (both trimmed).
// A line is what lies between CR or LF characters, trimmed; a line that
// starts with '[' and holds a ']' heads a section named by what lies
// between the '[' and the last ']'; any other line is a key, named by what
// lies before its first '=' and with the value after it, or without a
// value where it has no '='. Lines before the first section header belong
// to a section with the empty name. Of the sections of one name only the
// first counts, and of the keys of one name in it only the first.
// What a lookup found: the first line of the key, and its value where that
// line has a '='.
template <typename Unit>
struct Found {
    bool keyLine = false;
    std::optional<Text<Unit>> value;
};

template <typename Unit>
Found<Unit> findEntry(Text<Unit> text, Text<Unit> section, Text<Unit> key)
{
    bool inSection = section.empty();
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = position;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const Text<Unit> line = trimmed(text.substr(position, end - position));
        position = end + 1;
        if (line.empty())
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.rfind(Unit(']'));
            if (close != Text<Unit>::npos) {
                if (inSection)
                    return {}; // the first section of that name has ended
                inSection = sameName(beforeNul(trimmed(line.substr(1, close - 1))), section);
                continue;
            }
        }
        if (!inSection)
            continue;
        const std::size_t equals = line.find(Unit('='));
        const Text<Unit> name = equals == Text<Unit>::npos ? line : trimmed(line.substr(0, equals));
        if (!sameName(beforeNul(name), key))
            continue;
        if (equals == Text<Unit>::npos)
            return {true, std::nullopt}; // a key without a value hides any later one
        return {true, beforeNul(trimmed(line.substr(equals + 1)))};
    }
    return {};
}

Text<char> bytesOf(QByteArrayView bytes)
{
    return Text<char>(bytes.data(), std::size_t(bytes.size()));
}

Text<char16_t> unitsOf(const QString& text)
{
    return Text<char16_t>(reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size()));
}

QString decoded(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    // Stateless: a sequence cut off at the end of the file becomes a
    // replacement character, as every other broken one does.
    // ConvertInitialBom: the mark itself is skipped before this; a second
    // one is a character of the text.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// The names asked for are Windows-1252, as the file's were before it was
// saved as Unicode.
Found<char16_t> findUnicode(const QString& text, Text<char> section, Text<char> key)
{
    const QString sectionText = ansiToDisplay(QByteArrayView(section.data(), qsizetype(section.size())));
    const QString keyText = ansiToDisplay(QByteArrayView(key.data(), qsizetype(key.size())));
    return findEntry(unitsOf(text), unitsOf(sectionText), unitsOf(keyText));
}

} // namespace

IniFile::IniFile(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding_ = Encoding::Utf8;
        unicode_ = windowsUtf8ToUtf16(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding_ = Encoding::Utf16LittleEndian;
        unicode_ = decoded(QByteArrayView(bytes).sliced(2), QStringDecoder::Utf16LE);
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding_ = Encoding::Utf16BigEndian;
        unicode_ = decoded(QByteArrayView(bytes).sliced(2), QStringDecoder::Utf16BE);
    } else {
        ansi_ = std::move(bytes);
    }
}

std::optional<QByteArray> IniFile::entry(QByteArrayView section, QByteArrayView key) const
{
    const Text<char> sectionName = trimmed(bytesOf(section));
    const Text<char> keyName = trimmed(bytesOf(key));
    if (encoding_ == Encoding::Ansi) {
        const Found<char> found = findEntry(bytesOf(ansi_), sectionName, keyName);
        if (!found.value)
            return std::nullopt;
        return QByteArray(found.value->data(), qsizetype(found.value->size()));
    }
    const Found<char16_t> found = findUnicode(unicode_, sectionName, keyName);
    if (!found.value)
        return std::nullopt;
    return windowsAnsiOf(*found.value);
}

bool IniFile::namesKey(QByteArrayView section, QByteArrayView key) const
{
    const Text<char> sectionName = trimmed(bytesOf(section));
    const Text<char> keyName = trimmed(bytesOf(key));
    if (encoding_ == Encoding::Ansi)
        return findEntry(bytesOf(ansi_), sectionName, keyName).keyLine;
    return findUnicode(unicode_, sectionName, keyName).keyLine;
}

std::optional<QByteArray> IniFile::value(QByteArrayView section, QByteArrayView key) const
{
    const std::optional<QByteArray> found = entry(section, key);
    if (!found)
        return std::nullopt;
    return profileCopy(*found, found->size() + 2);
}

QByteArray profileCopy(QByteArrayView entry, qsizetype bufferSize)
{
    if (bufferSize <= 0)
        return {};
    const bool quoted =
        entry.size() >= 2 && (entry.front() == '"' || entry.front() == '\'') && entry.back() == entry.front();
    const QByteArrayView rest = quoted ? entry.sliced(1) : entry; // the closing quote still at its end
    QByteArrayView copied = rest.first(std::min(rest.size(), bufferSize - 1));
    if (quoted && bufferSize >= rest.size() && !copied.isEmpty())
        copied.chop(1);
    return copied.toByteArray();
}

IniFileRead readIniFile(const QByteArray& nativePath)
{
    RawFile file = readWholeFile(nativePath, MaxIniFileBytes);
    IniFileRead read;
    read.error = file.error;
    if (file.ok())
        read.ini.emplace(std::move(file.bytes));
    return read;
}
