/*
 * Decodes the 256 byte values in one go on the first call and keeps the table for later ones.
 */
#include "ui/text_view/ansi_characters.h"

#include "cd/ansi_text.h"

const std::array<char16_t, 256>& ansiCharacters()
{
    static const std::array<char16_t, 256> table = [] {
        QByteArray bytes(256, Qt::Uninitialized);
        for (int byte = 0; byte < 256; ++byte)
            bytes[byte] = char(byte);
        const QString decoded = ansiToDisplay(bytes);
        std::array<char16_t, 256> characters{};
        // Without exactly one UTF-16 unit per byte, positions would not match bytes; each byte
        // then maps to its own value.
        for (int byte = 0; byte < 256; ++byte)
            characters[std::size_t(byte)] = decoded.size() == 256 ? decoded[byte].unicode() : char16_t(byte);
        return characters;
    }();
    return table;
}
