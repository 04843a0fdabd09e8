#include "ui/model/desktop.h"

#include "ui/model/ansi_text.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

bool openWithDefaultApplication(const QByteArray& nativePath)
{
    // The desktop resolves a relative file URL against nothing useful.
    const QString absolute = QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void showWarning(const QByteArray& caption, const QByteArray& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, ansiToDisplay(caption), ansiToDisplay(text), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("warning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}
