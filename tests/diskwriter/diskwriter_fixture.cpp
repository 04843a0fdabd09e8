/*
 * Builds a temporary folder tree in place of the system folders and files the writer reads, and
 * fills a WriterEnvironment with paths into it. The constructor makes the folders and the empty
 * mount table; writeSettings can add the settings file later, because environment() only names
 * paths and opens nothing.
 */
#include "diskwriter_fixture.h"

#include <QDir>
#include <QFile>

WriterSandbox::WriterSandbox()
{
    const QDir root(folder_.path());
    root.mkpath(QStringLiteral("dev"));
    // mkpath also makes missing parents, so sys itself comes into being here.
    root.mkpath(QStringLiteral("sys/block"));
    root.mkpath(QStringLiteral("sys/dev/block"));
    root.mkpath(QStringLiteral("locks"));
    // A lock folder must be the user's own, as a runtime folder is.
    QFile::setPermissions(path(QStringLiteral("locks")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(path(QStringLiteral("mountinfo")), {});
}

WriterSandbox::~WriterSandbox()
{
    // The destructor body runs before folder_ is destroyed, so the path still holds here.
    removeFolderTree(folder_.path());
}

QByteArray WriterSandbox::nativePath(const QString& name) const
{
    return QFile::encodeName(path(name));
}

bool WriterSandbox::writeSettings(const QByteArray& drivesSection) const
{
    return writeFile(path(QStringLiteral("diskwriter.ini")), "[DRIVES]\n" + drivesSection);
}

WriterEnvironment WriterSandbox::environment() const
{
    WriterEnvironment environment;
    environment.settingsFile = nativePath(QStringLiteral("diskwriter.ini"));
    environment.devices.devRoot = nativePath(QStringLiteral("dev"));
    environment.devices.sysBlockRoot = nativePath(QStringLiteral("sys/block"));
    environment.mounts.mountInfo = nativePath(QStringLiteral("mountinfo"));
    environment.mounts.sysRoot = nativePath(QStringLiteral("sys"));
    environment.lockFolder = nativePath(QStringLiteral("locks"));
    environment.lockPollMilliseconds = 20;
    return environment;
}
