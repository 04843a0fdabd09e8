/*
 * Prepares a listening Unix socket and a copy of Qt's platforms folder without the Wayland
 * plugins, then hands out a command prefix that mounts the copy over the original in a new mount
 * namespace. The constructor goes step by step and stops at the first failure, leaving the reason
 * in unavailable_, so callers check unavailable() before they use wrapper(). The prefix names
 * folders that go with the object, which must therefore outlive the start of the command.
 */
#include "wayland_without_qt_plugin.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Makes the mount and becomes the command: `sh -c SCRIPT sh COPY FOLDER
// COMMAND...`.
const QString bindAndRun = QStringLiteral("mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"");

} // namespace

WaylandWithoutQtPlugin::WaylandWithoutQtPlugin()
    : pluginFolder_(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
{
    if (::geteuid() != 0) {
        unavailable_ = QStringLiteral("needs root, for a mount namespace that hides Qt's Wayland plugin");
        return;
    }
    if (!folder_.isValid() || !QDir(folder_.path()).mkdir(QStringLiteral("platforms"))) {
        unavailable_ = QStringLiteral("no folder of the test's own");
        return;
    }
    const QDir installed(pluginFolder_);
    const QStringList plugins = installed.entryList(QDir::Files);
    if (plugins.isEmpty()) {
        unavailable_ = QStringLiteral("Qt's platform plugins are not in %1").arg(pluginFolder_);
        return;
    }
    for (const QString& name : plugins) {
        if (!name.startsWith(QLatin1String("libqwayland"))
            && !QFile::copy(installed.filePath(name), folder_.filePath(QStringLiteral("platforms/") + name))) {
            unavailable_ = QStringLiteral("%1 cannot be copied").arg(name);
            return;
        }
    }
    // The namespace's mount must work here (a container may refuse it).
    QProcess probe;
    // Runs the script of wrapper() with `true` as the command, so a zero exit code means that both
    // the namespace and the mount worked. The mount ends with the probe.
    probe.start(QStringLiteral("unshare"),
                QStringList{QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), bindAndRun,
                            QStringLiteral("sh"), folder_.filePath(QStringLiteral("platforms")), pluginFolder_,
                            QStringLiteral("true")});
    // waitForFinished() is also false when unshare could not be started at all.
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        unavailable_ = QStringLiteral("a mount namespace cannot be made here (unshare -m): %1")
                           .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
        return;
    }

    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The path must be shorter than sun_path, so that the zeroed address keeps a NUL after it: an
    // array of 108 bytes takes a path of at most 107.
    if (size_t(path.size()) >= sizeof address.sun_path || socket_ < 0) {
        unavailable_ = QStringLiteral("no socket for the compositor");
        return;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Connections complete into the listen backlog, so a client can connect although accept() is
    // never called here.
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(socket_, 16) != 0)
        unavailable_ = QStringLiteral("the compositor's socket cannot be made");
}

WaylandWithoutQtPlugin::~WaylandWithoutQtPlugin()
{
    // Still -1 when the constructor stopped before it made the socket.
    if (socket_ >= 0)
        ::close(socket_);
}

QString WaylandWithoutQtPlugin::socketPath() const
{
    return folder_.filePath(QStringLiteral("wayland-9"));
}

QStringList WaylandWithoutQtPlugin::wrapper() const
{
    // The second `sh` fills $0, which puts the copy in $1 and Qt's folder in $2. What the caller
    // appends is left for exec after the shift.
    return {QStringLiteral("unshare"),
            QStringLiteral("-m"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            bindAndRun,
            QStringLiteral("sh"),
            folder_.filePath(QStringLiteral("platforms")),
            pluginFolder_};
}
