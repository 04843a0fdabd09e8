#include "ui/qt/display_probe.h"

#if defined(ORVWIN_HAVE_XCB)
#include <QByteArray>
#include <QByteArrayList>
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

// Empty when X11 can be used, else why not. Qt's -display option names
// the display in place of DISPLAY.
QString x11Problem(const QByteArray& displayOption)
{
    const QByteArray display = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption;
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    if (x11DisplayOpens(display))
        return {};
    return QStringLiteral("the X display %1 (%2) cannot be opened")
        .arg(quoted(display), displayOption.isEmpty() ? QStringLiteral("DISPLAY") : QStringLiteral("-display"));
}

QString waylandProblem()
{
    // A socket handed down by the compositor is Qt's to take: using it here
    // would take it away.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return {};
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
    if (waylandSocketAccepts(path))
        return {};
    return QStringLiteral("the Wayland display %1 (%2) cannot be opened").arg(quoted(name), variable);
}

} // namespace
#endif

DisplayProbe probeDisplay(int argc, const char* const* argv)
{
#if defined(ORVWIN_HAVE_XCB)
    const QByteArray requested = requestedPlatform(argc, argv);
    QStringList problems;
    for (const QByteArray& platform : platformsToTry(requested)) {
        QString problem;
        if (platform == "xcb")
            problem = x11Problem(toolkitOption(argc, argv, "display"));
        else if (platform.startsWith("wayland"))
            problem = waylandProblem();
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
    return {true, {}};
#endif
}
