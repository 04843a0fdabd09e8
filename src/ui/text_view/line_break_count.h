#pragma once

#include <QByteArrayView>

// Line breaks in a Windows-1252 text: a line ends at CR LF, at LF or at a
// lone CR. A break is counted at its last byte (the LF of CR LF), so each
// break has one position.
inline bool isLineBreakAt(QByteArrayView text, qsizetype position)
{
    const char byte = text[position];
    return byte == '\n' || (byte == '\r' && (position + 1 == text.size() || text[position + 1] != '\n'));
}

// The number of breaks at positions in [from, to) of `text`: one pass that
// the compiler turns into vector instructions, so that counting the lines
// of a large document costs little more than reading it from memory.
qsizetype countLineBreaks(QByteArrayView text, qsizetype from, qsizetype to);
