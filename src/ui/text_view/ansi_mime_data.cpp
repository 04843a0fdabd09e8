/*
 * Offers a range of a held document as plain text, converted on each request: to UTF-8 where a
 * byte array is wanted, else to a QString.
 */
#include "ui/text_view/ansi_mime_data.h"

#include "cd/ansi_text.h"

#include <QVariant>

namespace {
const QString PlainText = QStringLiteral("text/plain");
}

AnsiMimeData::AnsiMimeData(QByteArray document, qsizetype from, qsizetype to)
    : document_(std::move(document)), from_(from), to_(to)
{
}

QStringList AnsiMimeData::formats() const
{
    return {PlainText};
}

bool AnsiMimeData::hasFormat(const QString& mimeType) const
{
    return mimeType == PlainText;
}

QVariant AnsiMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != PlainText)
        return {};
    // sliced() requires 0 <= from_ <= to_ <= the document's size.
    const QString text = ansiToDisplay(QByteArrayView(document_).sliced(from_, to_ - from_));
    if (type.id() == QMetaType::QByteArray)
        return text.toUtf8();
    return text;
}
