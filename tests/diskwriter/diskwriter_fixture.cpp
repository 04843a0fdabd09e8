#include "diskwriter_fixture.h"

#include <QDir>
#include <QFile>

QByteArray imageBytes(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 512 * 7 + seed * 29) & 0xff);
    if (size >= 512) {
        bytes[510] = char(0x55);
        bytes[511] = char(0xaa);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

WriterSandbox::WriterSandbox()
{
    const QDir root(folder_.path());
    root.mkpath(QStringLiteral("dev"));
    root.mkpath(QStringLiteral("sys/block"));
    root.mkpath(QStringLiteral("sys/dev/block"));
    root.mkpath(QStringLiteral("locks"));
    // A lock folder must be the user's own, as a runtime folder is.
    QFile::setPermissions(path(QStringLiteral("locks")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(path(QStringLiteral("mountinfo")), {});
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
