/*
 * Carries out the control model's requests with Qt objects of differing lifetimes. A window host
 * comes back as a raw pointer and deletes itself after its window has closed; a modal loop belongs
 * to its caller. No state is kept here between calls.
 */
#include "ui/qt/qt_toolkit.h"

#include "ui/qt/qt_window_host.h"
#include "ui/qt/warning_box.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace {

class QtModalLoop final : public ModalLoop {
public:
    // Blocks until quit(). A quit() that comes before run() is lost, as exec() starts afresh.
    void run() override { loop_.exec(QEventLoop::DialogExec); }
    void quit() override { loop_.quit(); }

private:
    QEventLoop loop_;
};

} // namespace

WindowHost* QtToolkit::buildWindow(const WindowDefinition& definition, WindowEvents& events)
{
    return new QtWindowHost(definition, events);
}

std::unique_ptr<ModalLoop> QtToolkit::newModalLoop()
{
    return std::make_unique<QtModalLoop>();
}

bool QtToolkit::openWithDefaultApplication(const QByteArray& nativePath)
{
    // The desktop resolves a relative file URL against nothing useful.
    const QString absolute = QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void QtToolkit::showWarning(const QByteArray& caption, const QByteArray& text)
{
    QMessageBox* box = newWarningBox(caption, text);
    box->setObjectName(QStringLiteral("warning"));
    box->setWindowModality(Qt::ApplicationModal);
    // Above the window whose command failed, which does not own it.
    tieToWindow(box, windowHandlingAClick());
    // Returns at once, unlike exec(): the caller goes on while the box is still open.
    box->show();
}
