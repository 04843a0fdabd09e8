#include "ui/model/desktop.h"

#include "ui/model/ansi_text.h"

#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QUrl>

bool openWithDefaultApplication(const QByteArray& nativePath)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(nativePath)));
}

void showWarning(const QByteArray& caption, const QByteArray& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, ansiToDisplay(caption), ansiToDisplay(text), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("warning"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}
