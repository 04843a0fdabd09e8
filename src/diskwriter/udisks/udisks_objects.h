#pragma once

#include <QByteArray>
#include <QDBusObjectPath>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// udisks2's objects as its object manager lists them
// (GetManagedObjects: a{oa{sa{sv}}}), and what the writer reads from them.
namespace udisks {

inline const QString service = QStringLiteral("org.freedesktop.UDisks2");
inline const QString rootPath = QStringLiteral("/org/freedesktop/UDisks2");
inline const QString blockInterface = QStringLiteral("org.freedesktop.UDisks2.Block");
inline const QString driveInterface = QStringLiteral("org.freedesktop.UDisks2.Drive");
inline const QString partitionInterface = QStringLiteral("org.freedesktop.UDisks2.Partition");
inline const QString loopInterface = QStringLiteral("org.freedesktop.UDisks2.Loop");
inline const QString filesystemInterface = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
inline const QString objectManagerInterface = QStringLiteral("org.freedesktop.DBus.ObjectManager");

// The D-Bus type of GetManagedObjects' answer.
inline const QString objectMapSignature = QStringLiteral("a{oa{sa{sv}}}");

using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;

// Registers the types above with Qt's D-Bus type system; idempotent.
void registerTypes();

// A byte string property ("ay", NUL-terminated) as a path; empty for a
// property of any other type.
QByteArray bytePath(const QVariant& value);

// The object path of the block device whose device node is `device`.
std::optional<QString> blockObjectFor(const ObjectMap& objects, const QByteArray& device);

// The drive that the block device `device` belongs to, as udisks2 knows
// it: the drive object and its vendor, model, serial number, world-wide
// name, id and bus, the block object and its device number, and for a loop
// device the file behind it. Nothing when no drive object stands behind
// the block.
std::optional<QString> driveIdentityOf(const ObjectMap& objects, const QByteArray& device);

// A whole block device (no partition) that udisks2 ties to a floppy drive:
// one whose media compatibility names a floppy kind ("floppy",
// "floppy_zip"...; udev's floppy marks become these), removable, holding a
// diskette of a standard capacity or no diskette at all.
struct FloppyBlock {
    QString blockPath;
    QByteArray device;
    QString vendor;
    QString model;
    qint64 size = 0;
};
QList<FloppyBlock> floppyBlocks(const ObjectMap& objects);

// The file systems on the block `blockPath` and on its partitions that are
// mounted: object path and mount points.
struct MountedFilesystem {
    QString objectPath;
    QByteArrayList mountPoints;
};
QList<MountedFilesystem> mountedFilesystemsOn(const ObjectMap& objects, const QString& blockPath);

} // namespace udisks

Q_DECLARE_METATYPE(udisks::InterfaceMap)
Q_DECLARE_METATYPE(udisks::ObjectMap)
