#include "cd/ansi_text.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

QString ansiToDisplay(QByteArrayView bytes)
{
    // The converter keeps no state between calls that matters for a
    // single-byte code page, but it is cheap to make and not thread-safe to
    // share, so each call has its own.
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes); // Qt without ICU: the closest code page
    return decoder.decode(bytes);
}

QByteArray displayToAnsi(const QString& text)
{
    QStringEncoder encoder("windows-1252", QStringConverter::Flag::Default);
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QByteArray nativePathToAnsi(const QByteArray& nativePath)
{
    // The encoder writes what it cannot hold as the substitute character
    // 0x1A, which a label would show as nothing at all.
    QByteArray text = displayToAnsi(QFile::decodeName(nativePath));
    text.replace('\x1a', '?');
    return text;
}
