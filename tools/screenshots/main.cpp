// Renders the program's windows on the offscreen platform into PNG files,
// for the README: orvwin-screenshots OUTPUT_FOLDER, run in a CD folder.
#include "state/start_place.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/main/frm_main.h"
#include "ui/model/form.h"
#include "ui/qt/qt_toolkit_session.h"
#include "ui/session/offscreen_notices.h"
#include "ui/session/standard_look.h"
#include "ui/viewer/frm_text.h"
#include "ui/viewer/readme_commands.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

QWidget* windowOf(const Form& form)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QString::fromLatin1(form.name().data(), qsizetype(form.name().size()))
            && widget->isVisible())
            return widget;
    return nullptr;
}

bool save(const Form& form, const QString& folder, const QString& file)
{
    QApplication::processEvents();
    QWidget* window = windowOf(form);
    if (!window)
        return false;
    const QString path = QDir(folder).filePath(file);
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

void click(const Form& form, const char* button)
{
    QWidget* window = windowOf(form);
    if (auto* widget = window ? window->findChild<QPushButton*>(QString::fromLatin1(button)) : nullptr)
        widget->click();
}

// The selection dialog, and the write dialog as "Disk #0" opens it: modal,
// so it is grabbed from inside, as soon as it is up, and then cancelled.
bool saveDisketteDialogs(const QString& folder)
{
    FrmCreDisks& selection = frmCreDisks();
    selection.show();
    bool ok = save(selection, folder, QStringLiteral("diskettes-select.png"));
    bool written = false;
    Form::setShowObserver([&](Form& form) {
        if (form.name() != "frmDoDisk")
            return;
        written = save(form, folder, QStringLiteral("diskettes-write.png"));
        click(form, "cmdCancel");
    });
    click(selection, "cmdDisk0");
    Form::setShowObserver({});
    return ok && written;
}

} // namespace

int main(int argc, char** argv)
{
    QtToolkitSession session(argc, argv);
    dropOffscreenNotices();
    const QStringList arguments = QApplication::arguments();
    const QString folder = arguments.size() > 1 ? arguments.at(1) : QStringLiteral(".");
    QDir().mkpath(folder);

    // The CD as a user who starts the program from the desktop's menu has
    // it: mounted by the desktop (the CD contents section names it).
    startPlace().cdFolder = "/media/anna/ORVANTA";

    bool ok = true;
    FrmMain& main = frmMain();
    main.show();
    ok &= save(main, folder, QStringLiteral("main-welcome.png"));
    main.DoPlanning();
    ok &= save(main, folder, QStringLiteral("main-planning.png"));
    main.DoLVM();
    ok &= save(main, folder, QStringLiteral("main-lvm.png"));
    main.DoContents();
    ok &= save(main, folder, QStringLiteral("main-contents.png"));
    frmAbout().show();
    ok &= save(frmAbout(), folder, QStringLiteral("about.png"));
    ok &= saveDisketteDialogs(folder);
    mnu_readmeorv_Click();
    while (frmText().isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ok &= save(frmText(), folder, QStringLiteral("viewer.png"));
    Form::unloadAll();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok ? 0 : 1;
}
