#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>

// The character each Windows-1252 byte stands for, as ansiToDisplay()
// decodes it, in a table: the text view decodes only what it draws or
// hands out, a few characters at a time.
const std::array<char16_t, 256>& ansiCharacters();

inline QChar ansiCharacter(char byte)
{
    return QChar(ansiCharacters()[quint8(byte)]);
}
