#include "cd/windows_utf8.h"

#include <optional>

namespace {

constexpr char16_t Replacement = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The continuation bytes that a lead byte takes, 0 for a byte that leads
// nothing (a continuation byte, C0, C1, F5 to FF).
int continuationsOf(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 3;
    return 0;
}

// Writes the code point at `out` as one or two code units; returns the end.
char16_t* put(char16_t* out, char32_t codePoint)
{
    if (codePoint >= 0x10000) {
        *out++ = char16_t(0xD800 + ((codePoint - 0x10000) >> 10));
        *out++ = char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    } else {
        *out++ = char16_t(codePoint);
    }
    return out;
}

// One sequence from its lead byte on: the code point, or nothing where the
// sequence is broken, with `i` past what the broken sequence takes.
std::optional<char32_t> sequenceAt(const unsigned char* data, qsizetype size, qsizetype& i)
{
    const unsigned char lead = data[i++];
    if (lead < 0x80)
        return lead;
    const int continuations = continuationsOf(lead);
    if (continuations == 0)
        return std::nullopt;
    if (i + continuations > size) {
        i = size; // a sequence cut off by the end takes the rest with it
        return std::nullopt;
    }
    char32_t codePoint = lead & (0x3F >> continuations);
    if (continuations == 3) {
        if (!isContinuation(data[i]))
            return std::nullopt;
        codePoint = (codePoint << 6) | (data[i++] & 0x3F);
        if (codePoint < 0x10) // an overlong F0 form
            return std::nullopt;
    }
    if (continuations >= 2) {
        if (!isContinuation(data[i]))
            return std::nullopt;
        codePoint = (codePoint << 6) | (data[i] & 0x3F);
        if (codePoint >= (0x110000 >> 6)) // beyond U+10FFFF: the byte is not taken
            return std::nullopt;
        ++i;
        if (codePoint < (0x800 >> 6)) // an overlong E0 form
            return std::nullopt;
        if (codePoint >= (0xD800 >> 6) && codePoint <= (0xDFFF >> 6)) // a surrogate
            return std::nullopt;
    }
    if (!isContinuation(data[i]))
        return std::nullopt;
    return (codePoint << 6) | (data[i++] & 0x3F);
}

} // namespace

QString windowsUtf8ToUtf16(QByteArrayView bytes)
{
    // At most one code unit for each byte: a four-byte sequence gives two.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (data[i] < 0x80) { // the common case first
            *out++ = data[i++];
            continue;
        }
        out = put(out, sequenceAt(data, bytes.size(), i).value_or(Replacement));
    }
    text.truncate(out - begin);
    return text;
}
