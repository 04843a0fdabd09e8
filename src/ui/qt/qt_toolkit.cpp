#include "ui/qt/qt_toolkit.h"

#include "ui/qt/qt_window_host.h"
#include "ui/qt/warning_box.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace {

class QtModalLoop final : public ModalLoop {
public:
    void run() override { loop_.exec(QEventLoop::DialogExec); }
    void quit() override { loop_.quit(); }

private:
    QEventLoop loop_;
};

} // namespace

void QtToolkit::prepare()
{
    // Qt scales the windows by the screen's resolution over 96 dpi, kept
    // to whole factors so that pixels stay whole and the pictures sharp;
    // the logical resolution takes up the rest, and twips convert at it.
    // The factor is rounded down: at 120 dpi none, so twips convert at 12
    // to the pixel as the design expects; at 144 none either (rounded to
    // the nearest, 2 would leave 72 logical dpi, at which the pictures,
    // which keep their pixel size, grow into the labels beside them); at
    // 192 it is 2, at 96 logical dpi. So the logical resolution never
    // falls below the 96 dpi the design's pictures were laid out for.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
}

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
    box->show();
}
