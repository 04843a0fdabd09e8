/*
 * Decodes caption and text, evens out their line breaks and builds a message box, which the caller
 * still has to show.
 */
#include "ui/qt/warning_box.h"

#include "cd/ansi_text.h"
#include "ui/qt/control_accessibility.h"

#include <QMessageBox>

QMessageBox* newWarningBox(const QByteArray& caption, const QByteArray& text, QWidget* parent)
{
    QString message = ansiToDisplay(text);
    // Pairs go first: replacing lone returns first would turn "a\r\nb" into "a\n\nb", with an
    // extra blank line.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    message.replace(u'\r', u'\n');
    auto* box = new QMessageBox(QMessageBox::Warning, ansiToDisplay(caption), message, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog to screen readers, like the program's own dialogs.
    presentAs(box, QAccessible::Dialog);
    return box;
}
