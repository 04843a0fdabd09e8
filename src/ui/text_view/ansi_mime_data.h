#pragma once

#include <QByteArray>
#include <QMimeData>

// Copied Windows-1252 text on the clipboard, decoded only when a paste
// asks for it: copying a large selection costs nothing until then, and the
// bytes are the document's own, shared rather than copied.
class AnsiMimeData final : public QMimeData {
    Q_OBJECT
public:
    // Bytes [from, to) of `document`.
    AnsiMimeData(QByteArray document, qsizetype from, qsizetype to);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QByteArray document_;
    qsizetype from_;
    qsizetype to_;
};
