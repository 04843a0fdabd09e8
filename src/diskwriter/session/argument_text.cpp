/*
 * Decodes argument bytes in the system's encoding, and falls back to ansiToDisplay when the
 * decoder reports an error.
 */
#include "diskwriter/session/argument_text.h"

#include "cd/ansi_text.h"

#include <QStringDecoder>

QString argumentToDisplay(QByteArrayView argument)
{
    QStringDecoder local(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    QString text = local.decode(argument);
    if (!local.hasError())
        return text;
    return ansiToDisplay(argument);
}
