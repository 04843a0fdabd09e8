/*
 * Opens files and shows warnings through Qt's desktop services and message boxes.
 */
#include "ui/model/desktop.h"

#include "ui/model/qt/warning_box.h"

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
    QMessageBox* box = newWarningBox(caption, text);
    box->setObjectName(QStringLiteral("warning"));
    box->setWindowModality(Qt::ApplicationModal);
    // Returns at once: the caller runs on while the box keeps input from the program's other
    // windows.
    box->show();
}
