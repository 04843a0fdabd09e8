// Before Qt starts, a program finds out whether Qt will find a display,
// the way Qt chooses its platform, and names what is missing. A display
// that is named but does not answer counts as missing too.
#include "ui/session/display_probe.h"

#include "test_files.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Each row sets these and unsets the rest.
const char* const variables[] = {"DISPLAY",         "WAYLAND_DISPLAY",  "WAYLAND_SOCKET",
                                 "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"};

// No X server answers there: X servers take small numbers.
const QByteArray silentX11 = ":64999";

} // namespace

// Runs the probe against a fake desktop: initTestCase binds one listening socket named wayland-7
// in a temporary runtime folder, and the tables name it when a compositor should answer. Each row
// replaces the display variables through setEnvironment, calls probeDisplay with a hand-built
// argument list, and compares both the verdict and the exact wording of the problem. The process
// environment is shared by every row, so it is saved once at the start and restored at the end.
class DisplayProbeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        // A compositor's socket that accepts connections (the kernel
        // completes them; nobody needs to answer).
        const QByteArray path = QFile::encodeName(runtime_.filePath(QStringLiteral("wayland-7")));
        // Zero-filled, so the path copied in below without its terminator still ends in a NUL.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, to leave at least one zero byte after the path; a temporary folder with a
        // very long name fails here and does not overrun sun_path.
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        compositor_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(compositor_ >= 0);
        QCOMPARE(::bind(compositor_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Nothing calls accept, so connections wait in this backlog. It has to be large enough for
        // the rows of both tables that connect to wayland-7.
        QCOMPARE(::listen(compositor_, 16), 0);
        // Saved in the order of the array, because cleanupTestCase pairs the two by index. A
        // variable that is not set is saved as a null array, one set to nothing as an empty array.
        for (const char* name : variables)
            saved_.append(qgetenv(name));
    }
    void cleanupTestCase()
    {
        if (compositor_ >= 0)
            ::close(compositor_);
        // Null and empty are told apart here: a variable that was unset is removed again, while
        // one that was set but empty comes back as empty.
        for (size_t i = 0; i < std::size(variables); ++i) {
            if (saved_.at(qsizetype(i)).isNull())
                qunsetenv(variables[i]);
            else
                qputenv(variables[i], saved_.at(qsizetype(i)));
        }
    }

    void probes_data()
    {
        QTest::addColumn<QByteArrayList>("environment"); // NAME=value, the rest unset
        // A null array means that no -platform argument is passed at all.
        QTest::addColumn<QByteArray>("platformArgument");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("problem");

        const QByteArray waylandHere = "WAYLAND_DISPLAY=wayland-7";
        QTest::newRow("nothing set") << QByteArrayList{} << QByteArray() << false
                                     << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("X display that does not answer")
            << QByteArrayList{"DISPLAY=" + silentX11} << QByteArray() << false
            << QStringLiteral("the X display \":64999\" (DISPLAY) cannot be opened");
        // An empty DISPLAY must read the same as an unset one, hence the same message as in the
        // first row.
        QTest::newRow("empty DISPLAY") << QByteArrayList{"DISPLAY="} << QByteArray() << false
                                       << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("Wayland compositor") << QByteArrayList{waylandHere} << QByteArray() << true << QString();
        // One display that answers is enough: the silent X display leaves no trace in the problem,
        // which stays empty.
        QTest::newRow("Wayland compositor, X display silent")
            << QByteArrayList{waylandHere, "DISPLAY=" + silentX11} << QByteArray() << true << QString();
        // With no platform asked for, both kinds of display are tried, and the problem gives a
        // reason for each, joined by a semicolon.
        QTest::newRow("Wayland display with no compositor")
            << QByteArrayList{"WAYLAND_DISPLAY=wayland-3"} << QByteArray() << false
            << QStringLiteral(
                   "the Wayland display \"wayland-3\" (WAYLAND_DISPLAY) cannot be opened; DISPLAY is not set");
        QTest::newRow("Wayland display by its path")
            << QByteArrayList{"WAYLAND_DISPLAY=" + QFile::encodeName(runtime_.filePath(QStringLiteral("wayland-7")))}
            << QByteArray() << true << QString();
        // The session type alone does not make the probe assume a default socket name. The next
        // row differs: asking for the platform outright brings in wayland-0, which does not exist
        // in the test's runtime folder.
        QTest::newRow("Wayland session, no socket named")
            << QByteArrayList{"XDG_SESSION_TYPE=wayland"} << QByteArray() << false
            << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("Wayland asked for, no socket named")
            << QByteArrayList{"QT_QPA_PLATFORM=wayland"} << QByteArray() << false
            << QStringLiteral("the Wayland display \"wayland-0\" (WAYLAND_DISPLAY is not set) cannot be opened");
        // A handed-down socket counts only when Wayland is asked for; the next row adds
        // QT_QPA_PLATFORM=wayland to the same setting and expects success.
        QTest::newRow("socket handed down") << QByteArrayList{"WAYLAND_SOCKET=5"} << QByteArray() << false
                                            << QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("socket handed down, Wayland asked for")
            << QByteArrayList{"WAYLAND_SOCKET=5", "QT_QPA_PLATFORM=wayland"} << QByteArray() << true << QString();
        // What the tests and the screenshots use: Qt's, not a display's.
        QTest::newRow("offscreen in the environment")
            << QByteArrayList{"QT_QPA_PLATFORM=offscreen:configfile=/x.json"} << QByteArray() << true << QString();
        QTest::newRow("offscreen as an argument")
            << QByteArrayList{} << QByteArray("offscreen:configfile=/x.json") << true << QString();
        // Were the environment to win, offscreen would be found. The complaint about DISPLAY shows
        // that xcb from the argument was used.
        QTest::newRow("argument before the environment")
            << QByteArrayList{"QT_QPA_PLATFORM=offscreen"} << QByteArray("xcb") << false
            << QStringLiteral("DISPLAY is not set");
        // The words "-display" in this row's name are what makes probes() pass the option;
        // renaming the row would turn it into a second "nothing set".
        QTest::newRow("X display named by -display that does not answer")
            << QByteArrayList{} << QByteArray() << false
            << QStringLiteral("the X display \":64998\" (-display) cannot be opened");
        // Only the platform asked for is tried, so the compositor that would answer does not help.
        QTest::newRow("X11 asked for, Wayland there") << QByteArrayList{"QT_QPA_PLATFORM=xcb", waylandHere}
                                                      << QByteArray() << false << QStringLiteral("DISPLAY is not set");
        // Entries are separated by semicolons. The X display fails first, then wayland-7 answers,
        // and the earlier failure is dropped.
        QTest::newRow("a list, the second answers")
            << QByteArrayList{"QT_QPA_PLATFORM=xcb;wayland", "DISPLAY=" + silentX11, waylandHere} << QByteArray()
            << true << QString();
        // The reasons follow the order of the list, here Wayland before X.
        QTest::newRow("a list, none answers")
            << QByteArrayList{"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=wayland-3", "DISPLAY=" + silentX11}
            << QByteArray() << false
            << QStringLiteral("the Wayland display \"wayland-3\" (WAYLAND_DISPLAY) cannot be opened; the X display "
                              "\":64999\" (DISPLAY) cannot be opened");
        // The empty value replaces the folder that setEnvironment puts in first, and it counts as
        // not set. The socket exists, but its bare name cannot be turned into a path.
        QTest::newRow("no runtime folder for Wayland")
            << QByteArrayList{"WAYLAND_DISPLAY=wayland-7", "XDG_RUNTIME_DIR="} << QByteArray() << false
            << QStringLiteral("the Wayland display \"wayland-7\" cannot be found: XDG_RUNTIME_DIR is not set; "
                              "DISPLAY is not set");
    }
    void probes()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(QByteArray, platformArgument);
        QFETCH(bool, found);
        QFETCH(QString, problem);

        setEnvironment(environment);
        QList<const char*> arguments{"program"};
        if (!platformArgument.isNull())
            arguments << "-platform" << platformArgument.constData();
        // The table has no column for this option, so the row's name switches it on.
        if (QByteArray(QTest::currentDataTag()).contains("-display"))
            arguments << "-display"
                      << ":64998";

        const DisplayProbe probe = probeDisplay(int(arguments.size()), arguments.constData());
        // A failed QCOMPARE leaves the function, so the problem is compared first: the log then
        // shows the probe's reason and not just a wrong true or false.
        QCOMPARE(probe.problem, problem);
        QCOMPARE(probe.found, found);
    }

    // A display that answers is of no use without Qt's plugin for its
    // platform: its package (qt6-wayland) may not be installed.
    void needsQtsPlatformPlugin_data()
    {
        QTest::addColumn<QByteArrayList>("environment"); // NAME=value, the rest unset
        // These are labels, not paths: "copied" and "not a plugin" put a file in a fresh folder,
        // "empty" matches neither branch and leaves it bare, and an empty string lets the probe
        // use its default folders.
        QTest::addColumn<QString>("plugins");            // the folder Qt's plugins are looked for in
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("problem");

        const QByteArray waylandHere = "WAYLAND_DISPLAY=wayland-7";
        const QString noWaylandPlugin =
            QStringLiteral("Qt's Wayland platform plugin is not installed (the Debian package qt6-wayland)");
        // Without a platform asked for, the search goes on to X after the missing plugin, so
        // DISPLAY is mentioned too. The next row asks for Wayland only and gets no such ending.
        QTest::newRow("Wayland compositor, no Wayland plugin")
            << QByteArrayList{waylandHere} << QStringLiteral("empty") << false
            << QStringLiteral("the Wayland display \"wayland-7\" (WAYLAND_DISPLAY) cannot be used: ") + noWaylandPlugin
                   + QStringLiteral("; DISPLAY is not set");
        QTest::newRow("Wayland asked for, no Wayland plugin")
            << QByteArrayList{waylandHere, "QT_QPA_PLATFORM=wayland"} << QStringLiteral("empty") << false
            << QStringLiteral("the Wayland display \"wayland-7\" (WAYLAND_DISPLAY) cannot be used: ") + noWaylandPlugin;
        QTest::newRow("a Wayland plugin asked for by name, not there")
            << QByteArrayList{waylandHere, "QT_QPA_PLATFORM=wayland-egl"} << QStringLiteral("empty") << false
            << QStringLiteral("the Wayland display \"wayland-7\" (WAYLAND_DISPLAY) cannot be used: Qt's Wayland "
                              "platform plugin \"wayland-egl\" is not installed (the Debian package qt6-wayland)");
        QTest::newRow("socket handed down, no Wayland plugin")
            << QByteArrayList{"WAYLAND_SOCKET=5", "QT_QPA_PLATFORM=wayland"} << QStringLiteral("empty") << false
            << QStringLiteral("the Wayland socket handed down (WAYLAND_SOCKET) cannot be used: ") + noWaylandPlugin;
        // Finding the file name is not enough; the content must be a plugin as well.
        QTest::newRow("a file of the plugin's name that is no plugin")
            << QByteArrayList{waylandHere, "QT_QPA_PLATFORM=wayland"} << QStringLiteral("not a plugin") << false
            << QStringLiteral("the Wayland display \"wayland-7\" (WAYLAND_DISPLAY) cannot be used: ") + noWaylandPlugin;
        QTest::newRow("the Wayland plugin in a folder of its own")
            << QByteArrayList{waylandHere} << QStringLiteral("copied") << true << QString();
        QTest::newRow("Qt's own folders") << QByteArrayList{waylandHere} << QString() << true << QString();
        // A display that cannot be opened is named as before, whatever the
        // plugins.
        QTest::newRow("no compositor, no plugin")
            << QByteArrayList{"WAYLAND_DISPLAY=wayland-3", "QT_QPA_PLATFORM=wayland"} << QStringLiteral("empty")
            << false << QStringLiteral("the Wayland display \"wayland-3\" (WAYLAND_DISPLAY) cannot be opened");
        // Other platforms are Qt's to start.
        QTest::newRow("offscreen") << QByteArrayList{"QT_QPA_PLATFORM=offscreen"} << QStringLiteral("empty") << true
                                   << QString();
    }
    void needsQtsPlatformPlugin()
    {
        QFETCH(QByteArrayList, environment);
        QFETCH(QString, plugins);
        QFETCH(bool, found);
        QFETCH(QString, problem);

        // The plugin as Qt installs it, where qt6-wayland is installed.
        const QString installed =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so");
        // Checked for every row, though only "copied" and "Qt's own folders" rely on the installed
        // plugin.
        QVERIFY2(QFileInfo::exists(installed), "qt6-wayland is missing: run tools/install-deps.sh");
        // A new folder for each row, so a plugin copied for one cannot satisfy another.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString copy = folder.filePath(QStringLiteral("libqwayland-generic.so"));
        if (plugins == QLatin1String("copied"))
            QVERIFY(QFile::copy(installed, copy));
        else if (plugins == QLatin1String("not a plugin"))
            QVERIFY(writeFile(copy, "not an ELF file"));

        setEnvironment(environment);
        const char* const arguments[] = {"program"};
        const DisplayProbe probe =
            plugins.isEmpty() ? probeDisplay(1, arguments) : probeDisplay(1, arguments, QStringList{folder.path()});
        QCOMPARE(probe.problem, problem);
        QCOMPARE(probe.found, found);
    }

    // Where Qt looks for its platform plugins, in its order.
    void pluginFoldersAreQtsOwn()
    {
        setEnvironment({"QT_QPA_PLATFORM_PLUGIN_PATH=/opt/direct", "QT_PLUGIN_PATH=/opt/one:/opt/two"});
        const QString installed = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
        const char* const plain[] = {"program"};
        const QStringList folders = platformPluginFolders(1, plain);
        // Only the first four entries are compared; the list may go on. The direct folder is used
        // as it stands, while each QT_PLUGIN_PATH entry gets /platforms added.
        QCOMPARE(folders.mid(0, 4), (QStringList{QStringLiteral("/opt/direct"), QStringLiteral("/opt/one/platforms"),
                                                 QStringLiteral("/opt/two/platforms"), installed}));
        // Qt's option before the variable.
        const char* const named[] = {"program", "-platformpluginpath", "/opt/named"};
        QCOMPARE(platformPluginFolders(3, named).value(0), QStringLiteral("/opt/named"));
        // These two are not among the variables that setEnvironment clears or cleanupTestCase
        // restores, so they are removed by hand.
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
        qunsetenv("QT_PLUGIN_PATH");
    }

private:
    // Sets `environment` (NAME=value) and unsets the rest of the variables
    // that choose the display; the runtime folder is the test's own.
    void setEnvironment(const QByteArrayList& environment)
    {
        for (const char* name : variables)
            qunsetenv(name);
        // Set before the row's own settings, so that a row can override it.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        for (const QByteArray& setting : environment) {
            // Splits at the first equals sign only: in
            // "QT_QPA_PLATFORM=offscreen:configfile=/x.json" that is index 15, and the second sign
            // stays in the value.
            const qsizetype equals = setting.indexOf('=');
            qputenv(setting.left(equals).constData(), setting.mid(equals + 1));
        }
    }

    QTemporaryDir runtime_;
    // Stays -1 until the socket is created, which tells cleanupTestCase whether there is anything
    // to close.
    int compositor_ = -1;
    QByteArrayList saved_;
};

// Without a GUI application no platform plugin is loaded, so the test itself needs no display and
// can change these variables freely.
QTEST_GUILESS_MAIN(DisplayProbeTest)
#include "display_probe_test.moc"
