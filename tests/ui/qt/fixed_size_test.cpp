// A fixed-size window does not stay maximized when the window system grants
// a maximize (the offscreen platform grants every one at once, as a window
// manager that ignores the window's fixed size would): it goes back to its
// normal state and size. The sizable viewer may be maximized.
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/viewer/frm_text.h"

#include <QWindow>

#include <functional>

class FixedSizeTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearSharedState(); }
    void cleanup() { testing::closeAllWindows(); }

    void maximizeIsUndone_data()
    {
        QTest::addColumn<std::function<void()>>("show");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("fixedSize");
        QTest::newRow("main window") << std::function<void()>([] { frmMain().show(); }) << "frmMain" << true;
        QTest::newRow("diskette selection")
            << std::function<void()>([] { frmCreDisks().show(); }) << "frmCreDisks" << true;
        QTest::newRow("diskette write") << std::function<void()>([] { frmDoDisk().show(); }) << "frmDoDisk" << true;
        QTest::newRow("product information") << std::function<void()>([] { frmAbout().show(); }) << "frmAbout" << true;
        QTest::newRow("viewer, sizable") << std::function<void()>([] { frmText().show(); }) << "frmText" << false;
    }
    void maximizeIsUndone()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        QFETCH(bool, fixedSize);
        show();
        QWidget* window = testing::windowOf(form.toStdString());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        const QSize before = window->size();
        window->windowHandle()->setWindowStates(Qt::WindowMaximized);
        if (!fixedSize) {
            QTRY_VERIFY(window->isMaximized());
            return;
        }
        QTRY_VERIFY(!(window->windowState() & Qt::WindowMaximized) && window->size() == before);
        QVERIFY(!(window->windowHandle()->windowStates() & Qt::WindowMaximized));
        QTest::qWait(50);
        QVERIFY(!window->isMaximized());
        QCOMPARE(window->size(), before);
    }
};

ORVWIN_TEST_MAIN(FixedSizeTest)
#include "fixed_size_test.moc"
