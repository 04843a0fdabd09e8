#include "app/application.h"

#include "ui/main/frm_main.h"
#include "ui/model/standard_look.h"

#include <QApplication>

void prepareToolkit()
{
    // At 120 dpi Qt would otherwise scale everything by 1.25, pictures
    // included; rounding keeps pixels whole and reports 120 dpi, so twips
    // convert at 12 to the pixel as the design expects.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

int runApplication(int argc, char** argv)
{
    prepareToolkit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvwin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QStringLiteral(ORVWIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.orvwin"));
    applyStandardLook(application);

    frmMain().show();
    const int status = QApplication::exec();
    Form::unloadAll();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
