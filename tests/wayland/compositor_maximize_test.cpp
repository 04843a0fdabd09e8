// Run natively on weston on its X11 back end (run_on_weston.py --x11 starts
// it, in an X server of its own, and presses the keys this program asks
// for): the compositor's own maximize, its key binding Super+Shift+M, on
// each fixed-size window is obeyed, as the protocol asks, and then undone:
// the window is back at its size, in the normal state, on the screen and
// active, and the program connected when it draws again; the sizable viewer is maximized and comes back to its size.
#include "clicks.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/viewer/frm_text.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

// Generous: the compositor, the X server and the program share a machine
// that may be loaded; each wait ends as soon as what it waits for is there.
constexpr int Patience = 60000;

// Has the runner press `keys` on the X server that weston reads its
// keyboard from, and waits until it has.
bool press(const char* keys)
{
    std::printf("press: %s\n", keys);
    std::fflush(stdout);
    char answer[64] = {};
    return std::fgets(answer, sizeof answer, stdin) != nullptr && QByteArray(answer).trimmed() == "pressed";
}

// Counts the presses of a key that reach the program, whichever window
// has the keyboard.
class KeyCounter final : public QObject {
public:
    explicit KeyCounter(int key) : key_(key) { qApp->installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWindowType()
            && static_cast<QKeyEvent*>(event)->key() == key_)
            ++count_;
        return false;
    }

private:
    int key_;
    int count_ = 0;
};

// The window drawn anew, then a key that the compositor sends after it has
// read what was drawn: a surface the compositor refused would have ended
// the connection by the time the key arrives.
QString drawnAndStillConnected(QWidget* window)
{
    window->repaint();
    QCoreApplication::processEvents();
    KeyCounter shift(Qt::Key_Shift);
    if (!press("shift"))
        return QStringLiteral("the runner pressed no key");
    if (!QTest::qWaitFor([&] { return shift.count() > 0; }, Patience))
        return QStringLiteral("the key pressed after drawing never came");
    return {};
}

bool activeOnScreen(QWidget* window)
{
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()
           && QGuiApplication::focusWindow() == window->windowHandle();
}

// Whether the window was ever maximized or full screen since it was made.
class StateWatch final : public QObject {
public:
    explicit StateWatch(QWidget* window) : window_(window) { window->installEventFilter(this); }
    bool wasSized() const { return sized_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange
            && (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            sized_ = true;
        return false;
    }

private:
    QWidget* window_;
    bool sized_ = false;
};

// The compositor's maximize on a fixed-size window that has the keyboard:
// the window takes the state as it must, then is on the screen at its
// size, normal and active again.
QString survivesMaximize(QWidget* window)
{
    if (!QTest::qWaitFor([&] { return activeOnScreen(window); }, Patience))
        return QStringLiteral("%1 never became active").arg(window->windowTitle());
    const QSize before = window->size();
    StateWatch watch(window);
    if (!press("super+shift+m"))
        return QStringLiteral("the runner pressed no key");
    const bool back = QTest::qWaitFor(
        [&] {
            return watch.wasSized() && activeOnScreen(window) && !(window->windowState() & Qt::WindowMaximized)
                   && !(window->windowHandle()->windowStates() & Qt::WindowMaximized) && window->size() == before;
        },
        Patience);
    if (!back)
        return QStringLiteral("%1 is %2x%3 in state %4 after the compositor's maximize (%5), was %6x%7")
            .arg(window->windowTitle())
            .arg(window->width())
            .arg(window->height())
            .arg(int(window->windowState()))
            .arg(watch.wasSized() ? QStringLiteral("taken") : QStringLiteral("never taken"))
            .arg(before.width())
            .arg(before.height());
    return drawnAndStillConnected(window);
}

} // namespace

class CompositorMaximizeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        clearSharedState();
    }
    void cleanup() { testing::closeAllWindows(); }

    void fixedSizeWindowStaysAsItIs_data()
    {
        QTest::addColumn<std::function<void()>>("show");
        QTest::addColumn<QString>("form");
        QTest::newRow("main window") << std::function<void()>([] { frmMain().show(); }) << "frmMain";
        QTest::newRow("product information") << std::function<void()>([] { frmAbout().show(); }) << "frmAbout";
        QTest::newRow("diskette selection") << std::function<void()>([] { frmCreDisks().show(); }) << "frmCreDisks";
    }
    void fixedSizeWindowStaysAsItIs()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        frmMain().show();
        show();
        QWidget* window = testing::windowOf(form.toStdString());
        QVERIFY(window);
        const QString failure = survivesMaximize(window);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The modal write dialog, over the selection dialog.
    void writeDialogStaysAsItIs()
    {
        frmMain().show();
        frmCreDisks().show();
        QString failure = QStringLiteral("the write dialog did not open");
        Form::setShowObserver([&](Form& shown) {
            if (shown.name() != "frmDoDisk")
                return;
            QTimer::singleShot(0, [&] {
                QWidget* window = testing::windowOf("frmDoDisk");
                failure = window ? survivesMaximize(window) : QStringLiteral("the write dialog has no window");
                frmDoDisk().unload();
            });
        });
        testing::clickControl("frmCreDisks", "cmdDisk0");
        Form::setShowObserver({});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The viewer may be maximized, and the same binding gives its size back.
    void viewerMaximizesAndComesBack()
    {
        frmMain().show();
        testing::chooseMenuItem("frmMain", "mnu_readmetxt");
        QWidget* window = testing::windowOf("frmText");
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(activeOnScreen(window), Patience);
        const QSize before = window->size();
        QVERIFY(press("super+shift+m"));
        QTRY_VERIFY_WITH_TIMEOUT(
            window->isMaximized() && window->width() > before.width() && window->height() > before.height(), Patience);
        QString failure = drawnAndStillConnected(window);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(press("super+shift+m"));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isMaximized() && window->size() == before, Patience);
        failure = drawnAndStillConnected(window);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

ORVWIN_TEST_MAIN(CompositorMaximizeTest)
#include "compositor_maximize_test.moc"
