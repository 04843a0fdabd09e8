#include "cd/ansi_text.h"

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
