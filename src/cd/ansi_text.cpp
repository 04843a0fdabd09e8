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
    // The encoder writes what it cannot hold as the substitute character
    // 0x1A, which a label would show as nothing at all. A text holding
    // that control character itself is rare: it is encoded character by
    // character, so that only the substitutes become '?'.
    const QChar substitute(0x1A);
    if (!text.contains(substitute)) {
        QByteArray bytes = encoder.encode(text);
        bytes.replace('\x1a', '?');
        return bytes;
    }
    QByteArrayList parts;
    for (const QString& part : text.split(substitute))
        parts.append(displayToAnsi(part));
    return parts.join('\x1a');
}

QByteArray nativePathToAnsi(const QByteArray& nativePath)
{
    return displayToAnsi(QFile::decodeName(nativePath));
}
