#pragma once

#include <QByteArray>
#include <QtGlobal>

// Little-endian numbers from a byte array; 0 for reads beyond its end, so
// that a truncated file fails the checks instead of reading past the data.
inline quint32 readLe(const QByteArray& bytes, qsizetype at, int width)
{
    if (at < 0 || at + width > bytes.size())
        return 0;
    quint32 v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = (v << 8) | quint8(bytes[at + i]);
    return v;
}

inline quint8 u8At(const QByteArray& bytes, qsizetype at)
{
    return quint8(readLe(bytes, at, 1));
}
inline quint16 u16At(const QByteArray& bytes, qsizetype at)
{
    return quint16(readLe(bytes, at, 2));
}
inline quint32 u32At(const QByteArray& bytes, qsizetype at)
{
    return readLe(bytes, at, 4);
}
inline qint32 i32At(const QByteArray& bytes, qsizetype at)
{
    return qint32(readLe(bytes, at, 4));
}
