/*
 * Answers questions about disks from one snapshot of udisks2's object tree, a map from object path
 * to interfaces to properties, and makes no bus call itself. A lookup starts at a block object and
 * follows an object path among its properties to another entry of the same map: from a block to
 * its drive, or from a partition to the block that holds its table. Properties that are absent or
 * of another type turn into empty values, so a lookup ends with no result instead of an error. No
 * state is kept between calls.
 */
#include "diskwriter/udisks/udisks_objects.h"

#include "diskwriter/terms/diskette_capacity.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace udisks {

// The service's constructor calls this before its first request; registering the same types again
// is harmless.
void registerTypes()
{
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ObjectMap>();
    qDBusRegisterMetaType<QList<QByteArray>>();
}

// Paths come as bytes with a closing NUL, which would spoil a comparison with a plain device name:
// the 9 bytes of "/dev/fd0\0" become the 8 of "/dev/fd0".
QByteArray bytePath(const QVariant& value)
{
    // toByteArray() would also convert a string or a number, so the type is checked first; an
    // absent property ends here too.
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return {};
    QByteArray bytes = value.toByteArray();
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

namespace {

QByteArrayList bytePaths(const QVariant& value)
{
    // "aay": Qt hands it over as a QDBusArgument unless told its type.
    QByteArrayList paths;
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // Another type is never read: reading it as this one is undefined.
        if (argument.currentSignature() != QLatin1String("aay"))
            return paths;
        QList<QByteArray> raw;
        argument >> raw;
        for (const QByteArray& bytes : raw)
            paths.append(bytePath(bytes));
    } else {
        // Taken when the variant already holds the list; one that can't be converted gives no
        // paths.
        for (const QByteArray& bytes : qvariant_cast<QList<QByteArray>>(value))
            paths.append(bytePath(bytes));
    }
    return paths;
}

QString objectPath(const QVariant& value)
{
    return value.value<QDBusObjectPath>().path();
}

// A prefix match, so "floppy_zip" counts as well as "floppy"; floppyBlocks() then sorts by size.
bool isFloppyKind(const QStringList& compatibility)
{
    for (const QString& kind : compatibility) {
        if (kind.startsWith(QLatin1String("floppy")))
            return true;
    }
    return false;
}

} // namespace

// The comparison is byte for byte and resolves no symbolic links: the device must be spelled as in
// the Device property.
std::optional<QString> blockObjectFor(const ObjectMap& objects, const QByteArray& device)
{
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const auto block = object.value().constFind(blockInterface);
        if (block != object.value().cend() && bytePath(block->value(QStringLiteral("Device"))) == device)
            return object.key().path();
    }
    return std::nullopt;
}

std::optional<QString> driveIdentityOf(const ObjectMap& objects, const QByteArray& device)
{
    const std::optional<QString> blockPath = blockObjectFor(objects, device);
    if (!blockPath)
        return std::nullopt;
    // value() returns a copy, which this reference keeps alive to the end of the function; the
    // loop iterator below points into it.
    const InterfaceMap& interfaces = objects.value(QDBusObjectPath(*blockPath));
    const QVariantMap block = interfaces.value(blockInterface);
    const QString drivePath = objectPath(block.value(QStringLiteral("Drive")));
    // A block without a drive names "/", and an empty string is no valid object path, so both are
    // looked up as "/", which leads to no drive.
    const auto driveObject = objects.constFind(QDBusObjectPath(drivePath.isEmpty() ? QStringLiteral("/") : drivePath));
    if (driveObject == objects.cend() || !driveObject.value().contains(driveInterface))
        return std::nullopt;
    const QVariantMap drive = driveObject.value().value(driveInterface);
    QStringList parts{drivePath, *blockPath, block.value(QStringLiteral("DeviceNumber")).toString()};
    // A missing property still adds an empty part, so each value keeps its place among the nine
    // and two identities compare part by part.
    for (const char* property : {"Vendor", "Model", "Serial", "WWN", "Id", "ConnectionBus"})
        parts.append(drive.value(QString::fromLatin1(property)).toString());
    const auto loop = interfaces.constFind(loopInterface);
    if (loop != interfaces.cend())
        parts.append(QString::fromLocal8Bit(bytePath(loop->value(QStringLiteral("BackingFile")))));
    return parts.join(QLatin1Char('\n'));
}

QList<FloppyBlock> floppyBlocks(const ObjectMap& objects)
{
    QList<FloppyBlock> found;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const InterfaceMap& interfaces = object.value();
        const auto block = interfaces.constFind(blockInterface);
        // Partitions are skipped so that a medium is listed once, as the whole device.
        if (block == interfaces.cend() || interfaces.contains(partitionInterface))
            continue;
        const QString drivePath = objectPath(block->value(QStringLiteral("Drive")));
        const auto driveObject =
            objects.constFind(QDBusObjectPath(drivePath.isEmpty() ? QStringLiteral("/") : drivePath));
        if (driveObject == objects.cend())
            continue;
        const auto drive = driveObject.value().constFind(driveInterface);
        if (drive == driveObject.value().cend())
            continue;
        if (!isFloppyKind(drive->value(QStringLiteral("MediaCompatibility")).toStringList()))
            continue;
        if (!drive->value(QStringLiteral("Removable")).toBool()
            && !drive->value(QStringLiteral("MediaRemovable")).toBool())
            continue;
        const qint64 size = block->value(QStringLiteral("Size")).toLongLong();
        // Size 0, which an empty drive reports, is let through so that the drive is listed before
        // a diskette is in it.
        if (size != 0 && !diskette::isStandardCapacity(size))
            continue;
        // A device node is an absolute path; anything else is no drive.
        const QByteArray device = bytePath(block->value(QStringLiteral("Device")));
        if (!device.startsWith('/'))
            continue;
        found.append({object.key().path(), device, drive->value(QStringLiteral("Vendor")).toString(),
                      drive->value(QStringLiteral("Model")).toString(), size});
    }
    return found;
}

QList<MountedFilesystem> mountedFilesystemsOn(const ObjectMap& objects, const QString& blockPath)
{
    QList<MountedFilesystem> mounted;
    for (auto object = objects.cbegin(); object != objects.cend(); ++object) {
        const InterfaceMap& interfaces = object.value();
        const auto filesystem = interfaces.constFind(filesystemInterface);
        if (filesystem == interfaces.cend())
            continue;
        const bool isTheBlock = object.key().path() == blockPath;
        const auto partition = interfaces.constFind(partitionInterface);
        // A partition's Table property holds the path of the block it lies on, so unmounting a
        // whole device reaches its partitions too.
        const bool isItsPartition =
            partition != interfaces.cend() && objectPath(partition->value(QStringLiteral("Table"))) == blockPath;
        if (!isTheBlock && !isItsPartition)
            continue;
        // A file system that is not mounted has no mount points and is left out, so unmountAll()
        // sends no request for it.
        const QByteArrayList points = bytePaths(filesystem->value(QStringLiteral("MountPoints")));
        if (!points.isEmpty())
            mounted.append({object.key().path(), points});
    }
    return mounted;
}

} // namespace udisks
