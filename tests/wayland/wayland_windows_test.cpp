// Run natively on a Wayland compositor (run_on_weston.py starts one): every
// window starts, carries its title, a dialog is tied to the window that
// opened it, the modal write dialog keeps the others from taking input,
// and a request to maximize any of the fixed-size windows, as the title
// bar Qt draws itself makes it, or to show it full screen, leaves the
// window as it was and the connection alive.
#include "clicks.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/viewer/frm_text.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

QWindow* handleOf(const char* form)
{
    QWidget* window = testing::windowOf(form);
    return window ? window->windowHandle() : nullptr;
}

// Asks for maximized (or `state`) as Qt's own title bar does, then gives
// the compositor time to answer and a fixed-size window time to go back;
// the sizable viewer may stay maximized.
void requestMaximized(const char* form, QString& failure, bool fixedSize = true,
                      Qt::WindowState state = Qt::WindowMaximized)
{
    QWidget* window = testing::windowOf(form);
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        failure = QStringLiteral("%1 is not on the screen").arg(QLatin1String(form));
        return;
    }
    const QSize before = window->size();
    window->windowHandle()->setWindowStates(window->windowHandle()->windowStates() | state);
    QTest::qWait(500);
    const bool normal = !fixedSize
                        || QTest::qWaitFor(
                            [&] {
                                return !(window->windowState() & state)
                                       && !(window->windowHandle()->windowStates() & state) && window->size() == before;
                            },
                            5000);
    if (!normal)
        failure = QStringLiteral("%1 is %2x%3 in state %4 after a maximize request, was %5x%6")
                      .arg(QLatin1String(form))
                      .arg(window->width())
                      .arg(window->height())
                      .arg(int(window->windowState()))
                      .arg(before.width())
                      .arg(before.height());
    // Drawn once more: a compositor that took the window for maximized
    // disconnects the program at this commit.
    window->update();
    QTest::qWait(300);
    if (!fixedSize)
        window->showNormal();
}

} // namespace

class WaylandWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        clearSharedState();
        frmMain().show();
        QVERIFY(QTest::qWaitForWindowExposed(testing::windowOf("frmMain")));
    }
    void cleanupTestCase() { testing::closeAllWindows(); }

    void windowsAreTitledAndSurviveMaximize_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        QTest::newRow("main window") << QString() << "frmMain"
                                     << "Orvanta";
        QTest::newRow("viewer") << "mnu_readmetxt"
                                << "frmText"
                                << "Orvanta - ReadME.TXT";
        QTest::newRow("product information") << "mnu_about"
                                             << "frmAbout"
                                             << "Orvanta - Product Information";
    }
    void windowsAreTitledAndSurviveMaximize()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, form);
        QFETCH(QString, title);
        const QByteArray name = form.toLatin1();
        if (!menuItem.isEmpty())
            testing::chooseMenuItem("frmMain", menuItem.toLatin1().constData());
        QWindow* handle = handleOf(name.constData());
        QVERIFY(handle);
        QVERIFY(QTest::qWaitForWindowExposed(handle));
        QCOMPARE(handle->title(), title);
        if (form != u"frmMain")
            QCOMPARE(handle->transientParent() != nullptr, form == u"frmAbout");
        QString failure;
        requestMaximized(name.constData(), failure, form != u"frmText");
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (form != u"frmText") {
            requestMaximized(name.constData(), failure, true, Qt::WindowFullScreen);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        if (form != u"frmMain")
            Form::loadedForms().back()->unload();
    }

    // Create Diskettes on the Install panel, then Disk #0: the write
    // dialog is modal and tied to the selection dialog, which is tied to
    // the main window; neither takes input while the write dialog is up.
    void diskettesKeepModalityAndSurviveMaximize()
    {
        frmMain().show();
        testing::clickControl("frmMain", "lblInstall");
        testing::clickControl("frmMain", "cmdDisk");
        QWindow* selection = handleOf("frmCreDisks");
        QVERIFY(selection);
        QVERIFY(QTest::qWaitForWindowExposed(selection));
        QCOMPARE(selection->title(), QStringLiteral("Orvanta - Create installation diskettes"));
        QCOMPARE(selection->transientParent(), handleOf("frmMain"));
        QString failure;
        requestMaximized("frmCreDisks", failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        bool checked = false;
        QString inside;
        Form::setShowObserver([&](Form& form) {
            if (form.name() != "frmDoDisk")
                return;
            QTimer::singleShot(0, [&] {
                checked = true;
                QWindow* write = handleOf("frmDoDisk");
                if (!write || !QTest::qWaitForWindowExposed(write))
                    inside = QStringLiteral("the write dialog is not on the screen");
                else if (write->title() != u"Orvanta - Create diskette: Disk #0")
                    inside = QStringLiteral("the write dialog is titled %1").arg(write->title());
                else if (QGuiApplication::modalWindow() != write)
                    inside = QStringLiteral("the write dialog is not the modal window");
                else if (write->transientParent() != selection)
                    inside = QStringLiteral("the write dialog is not tied to the selection dialog");
                else
                    requestMaximized("frmDoDisk", inside);
                // A second Disk #0 while the write dialog is up opens nothing.
                if (inside.isEmpty()) {
                    testing::clickThroughWindow("frmCreDisks", "cmdDisk0");
                    QTest::qWait(100);
                    int writeDialogs = 0;
                    for (Form* loaded : Form::loadedForms())
                        writeDialogs += loaded->name() == "frmDoDisk";
                    if (writeDialogs != 1)
                        inside = QStringLiteral("%1 write dialogs are open").arg(writeDialogs);
                }
                frmDoDisk().unload();
            });
        });
        testing::clickControl("frmCreDisks", "cmdDisk0");
        Form::setShowObserver({});
        QVERIFY(checked);
        QVERIFY2(inside.isEmpty(), qPrintable(inside));
        QVERIFY(!frmDoDisk().isLoaded());
        QVERIFY(frmCreDisks().isLoaded());
    }
};

ORVWIN_TEST_MAIN(WaylandWindowsTest)
#include "wayland_windows_test.moc"
