#include "ui/session/display_probe.h"

#if defined(ORVWIN_HAVE_XCB)
#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>
#endif

#if defined(ORVWIN_HAVE_XCB)
namespace {

// The value of Qt's option `-name` (or `--name`) among the arguments;
// empty without it.
QByteArray toolkitOption(int argc, const char* const* argv, const char* name)
{
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i][0] == '-'
            && (qstrcmp(argv[i] + 1, name) == 0 || (argv[i][1] == '-' && qstrcmp(argv[i] + 2, name) == 0)))
            value = argv[i + 1];
    }
    return value;
}

// The platform that the arguments or the environment ask for: empty when
// none is asked for.
QByteArray requestedPlatform(int argc, const char* const* argv)
{
    const QByteArray requested = toolkitOption(argc, argv, "platform");
    return requested.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : requested;
}

// The platforms Qt will try, in its order.
QByteArrayList platformsToTry(const QByteArray& requested)
{
    if (!requested.isEmpty()) {
        QByteArrayList names;
        for (const QByteArray& entry : requested.split(';')) {
            // "offscreen:configfile=..." names the platform before its options.
            const QByteArray name = entry.split(':').constFirst().trimmed();
            if (!name.isEmpty())
                names.append(name);
        }
        return names;
    }
    QByteArrayList names;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
        names.append("wayland");
    names.append("xcb");
    return names;
}

QString quoted(const QByteArray& value)
{
    return QLatin1Char('"') + QString::fromLocal8Bit(value) + QLatin1Char('"');
}

// Connecting is what Qt's X11 platform does first, authentication
// included; the connection is closed again at once.
bool x11DisplayOpens(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

// A compositor's socket: WAYLAND_DISPLAY names it in XDG_RUNTIME_DIR, or by
// its full path.
bool waylandSocketAccepts(const QByteArray& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.isEmpty() || size_t(socketPath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool accepted = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// Whether one of `folders` holds a Qt platform plugin whose keys name
// `platform`, as Qt matches them (case aside). Only the plugin's metadata
// is read: nothing is loaded.
bool hasPlatformPlugin(const QStringList& folders, const QByteArray& platform)
{
    const QString wanted = QString::fromLatin1(platform);
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Readable)) {
            if (!QLibrary::isLibrary(name))
                continue;
            const QJsonObject metaData = QPluginLoader(dir.filePath(name)).metaData();
            if (!metaData.value(QLatin1String("IID")).toString().contains(QLatin1String("QPlatformIntegration")))
                continue;
            const QJsonArray keys =
                metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
            for (const QJsonValue& key : keys) {
                if (key.toString().compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

// Why the display named `display` ("the X display \":0\" (DISPLAY)")
// cannot be used although it answers: Qt has no plugin for `platform`
// (`kind` being what the platform shows on, "X11" or "Wayland") among
// `pluginFolders`, the plugin's package not being installed. Empty when it
// has one.
QString pluginProblem(const QString& display, const QByteArray& platform, const QString& kind,
                      const QStringList& pluginFolders)
{
    if (hasPlatformPlugin(pluginFolders, platform))
        return {};
    const bool variant = platform != "wayland" && platform != "xcb"; // wayland-egl, asked for by name
    return QStringLiteral("%1 cannot be used: Qt's %2 platform plugin%3 is not installed (the Debian package %4)")
        .arg(display, kind, variant ? QLatin1Char(' ') + quoted(platform) : QString(),
             kind == QLatin1String("Wayland") ? QStringLiteral("qt6-wayland") : QStringLiteral("libqt6gui6"));
}

// Empty when X11 can be used, else why not. Qt's -display option names
// the display in place of DISPLAY.
QString x11Problem(const QByteArray& displayOption, const QStringList& pluginFolders)
{
    const QByteArray display = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption;
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    const QString named =
        QStringLiteral("the X display %1 (%2)")
            .arg(quoted(display), displayOption.isEmpty() ? QStringLiteral("DISPLAY") : QStringLiteral("-display"));
    if (!x11DisplayOpens(display))
        return named + QStringLiteral(" cannot be opened");
    return pluginProblem(named, "xcb", QStringLiteral("X11"), pluginFolders);
}

QString waylandProblem(const QByteArray& platform, const QStringList& pluginFolders)
{
    // A socket handed down by the compositor is Qt's to take: using it here
    // would take it away.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return pluginProblem(QStringLiteral("the Wayland socket handed down (WAYLAND_SOCKET)"), platform,
                             QStringLiteral("Wayland"), pluginFolders);
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    const QString variable =
        name.isEmpty() ? QStringLiteral("WAYLAND_DISPLAY is not set") : QStringLiteral("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0"; // what a Wayland client connects to when it is not set
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QStringLiteral("the Wayland display %1 cannot be found: XDG_RUNTIME_DIR is not set")
                .arg(quoted(name));
        path = runtime + '/' + name;
    }
    const QString named = QStringLiteral("the Wayland display %1 (%2)").arg(quoted(name), variable);
    if (!waylandSocketAccepts(path))
        return named + QStringLiteral(" cannot be opened");
    return pluginProblem(named, platform, QStringLiteral("Wayland"), pluginFolders);
}

} // namespace
#endif

QStringList platformPluginFolders(int argc, const char* const* argv)
{
    QStringList folders;
#if defined(ORVWIN_HAVE_XCB)
    const QByteArray named = toolkitOption(argc, argv, "platformpluginpath");
    const QString direct =
        named.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH") : QFile::decodeName(named);
    if (!direct.isEmpty())
        folders.append(direct);
    // Qt's library paths, as QCoreApplication::libraryPaths() gives them
    // once the program runs; asking it before would fix them too early.
    QStringList libraryPaths = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    libraryPaths.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    libraryPaths.append(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path());
    for (const QString& path : libraryPaths) {
        const QString folder = path + QStringLiteral("/platforms");
        if (!folders.contains(folder))
            folders.append(folder);
    }
#else
    Q_UNUSED(argc)
    Q_UNUSED(argv)
#endif
    return folders;
}

DisplayProbe probeDisplay(int argc, const char* const* argv)
{
    return probeDisplay(argc, argv, platformPluginFolders(argc, argv));
}

DisplayProbe probeDisplay(int argc, const char* const* argv, const QStringList& pluginFolders)
{
#if defined(ORVWIN_HAVE_XCB)
    const QByteArray requested = requestedPlatform(argc, argv);
    QStringList problems;
    for (const QByteArray& platform : platformsToTry(requested)) {
        QString problem;
        if (platform == "xcb")
            problem = x11Problem(toolkitOption(argc, argv, "display"), pluginFolders);
        else if (platform.startsWith("wayland"))
            problem = waylandProblem(platform, pluginFolders);
        if (problem.isEmpty())
            return {true, {}};
        if (!problems.contains(problem))
            problems.append(problem);
    }
    if (requested.isEmpty() && toolkitOption(argc, argv, "display").isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {false, QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set")};
    return {false, problems.join(QStringLiteral("; "))};
#else
    // Elsewhere the platform's own windowing is always there.
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    Q_UNUSED(pluginFolders)
    return {true, {}};
#endif
}
