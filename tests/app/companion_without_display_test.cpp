// The companion started where no display can be opened: one line that
// says it needs a graphical desktop and what it found missing, and its own
// exit status, instead of the toolkit's abort and its advice to reinstall;
// also where a display is there but not Qt's plugin for it.
#include "app/application.h"
#include "wayland_without_qt_plugin.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class CompanionWithoutDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void saysWhatIsMissing_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value; DISPLAY and the rest unset
        QTest::addColumn<QString>("reason");

        QTest::newRow("no display variables")
            << QStringList{} << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("an X display that does not answer")
            << QStringList{QStringLiteral("DISPLAY=:64999")}
            << QStringLiteral("the X display \":64999\" (DISPLAY) cannot be opened");
        // The variable's value is shown, its control characters as escapes.
        QTest::newRow("a display name that would retitle the terminal")
            << QStringList{QStringLiteral("DISPLAY=\x1b]0;PWNED\x07:64999")}
            << QStringLiteral("the X display \"\\x1b]0;PWNED\\x07:64999\" (DISPLAY) cannot be opened");
        QTest::newRow("X11 asked for") << QStringList{QStringLiteral("QT_QPA_PLATFORM=xcb")}
                                       << QStringLiteral("DISPLAY is not set");
    }
    void saysWhatIsMissing()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, reason);
        expectLine(environment, {}, reason);
    }

    // A Wayland desktop where Qt's Wayland plugin is not installed: Qt would
    // abort all the same, so the program says what to install.
    void saysWhichPluginIsMissing_data()
    {
        QTest::addColumn<QStringList>("environment"); // NAME=value; WAYLAND_DISPLAY is the desktop's
        QTest::addColumn<QString>("reason");          // %1: the display's name

        const QString noPlugin = QStringLiteral(
            "the Wayland display \"%1\" (WAYLAND_DISPLAY) cannot be used: Qt's Wayland platform plugin is not "
            "installed (the Debian package qt6-wayland)");
        QTest::newRow("a Wayland session alone") << QStringList{} << noPlugin + QStringLiteral("; DISPLAY is not set");
        // The user's choice stands: no X11 is tried after it.
        QTest::newRow("Wayland asked for") << QStringList{QStringLiteral("QT_QPA_PLATFORM=wayland")} << noPlugin;
    }
    void saysWhichPluginIsMissing()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, reason);

        const WaylandWithoutQtPlugin desktop;
        if (!desktop.unavailable().isEmpty())
            QSKIP(qPrintable(desktop.unavailable()));
        expectLine(environment + QStringList{QStringLiteral("WAYLAND_DISPLAY=") + desktop.socketPath()},
                   desktop.wrapper(), reason.arg(desktop.socketPath()));
    }

private:
    // Starts the companion with `environment` (DISPLAY and the rest unset),
    // through `wrapper` where one is given, and expects its line with
    // `reason`, and its status.
    void expectLine(const QStringList& environment, const QStringList& wrapper, const QString& reason)
    {
        QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            settings.remove(QString::fromLatin1(name));
        for (const QString& setting : environment)
            settings.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        QTemporaryDir folder; // no orvwin.ini: nothing of a CD is read
        QVERIFY(folder.isValid());
        QProcess process;
        process.setProcessEnvironment(settings);
        process.setWorkingDirectory(folder.path());
        const QStringList command =
            wrapper + QStringList{qEnvironmentVariable("ORVWIN_BINARY_DIR") + QStringLiteral("/orvwin")};
        process.start(command.first(), command.mid(1));
        QVERIFY(process.waitForFinished(30000));

        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), noDisplayExitStatus);
        QCOMPARE(errors,
                 QStringLiteral("orvwin: needs a graphical desktop to show its windows, but %1.\n").arg(reason));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CompanionWithoutDisplayTest)
#include "companion_without_display_test.moc"
