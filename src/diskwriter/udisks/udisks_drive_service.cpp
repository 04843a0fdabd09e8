#include "diskwriter/udisks/udisks_drive_service.h"

#include "diskwriter/udisks/udisks_objects.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusUnixFileDescriptor>
#include <QMutexLocker>

#include <fcntl.h>

namespace {

// Asking the object manager: quick, unless the service must be started.
constexpr int listTimeoutMilliseconds = 15000;

const QString notAuthorizedPrefix = QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized");

// Options of a request that may ask the user for a password: udisks2 then
// lets polkit ask through the session's authentication agent.
QVariantMap interactiveOptions()
{
    return {{QStringLiteral("auth.no_user_interaction"), false}};
}

QDBusMessage interactiveCall(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(udisks::service, path, interface, method);
    call.setArguments(arguments);
    call.setInteractiveAuthorizationAllowed(true);
    return call;
}

// NotAuthorized, NotAuthorizedCanObtain (no agent to ask), NotAuthorizedDismissed
// (the user closed the password dialog).
ServiceAnswer answerOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return ServiceAnswer::Done;
    if (reply.errorName() == notAuthorizedPrefix + QStringLiteral("Dismissed"))
        return ServiceAnswer::Dismissed;
    if (reply.errorName() == notAuthorizedPrefix + QStringLiteral("CanObtain"))
        return ServiceAnswer::NoAgent;
    return reply.errorName().startsWith(notAuthorizedPrefix) ? ServiceAnswer::NotAllowed : ServiceAnswer::Failed;
}

} // namespace

UDisksDriveService::UDisksDriveService(const QDBusConnection& bus, QObject* parent) : DriveService(parent), bus_(bus)
{
    udisks::registerTypes();
    if (!bus_.isConnected())
        return;
    bus_.connect(udisks::service, udisks::rootPath, udisks::objectManagerInterface, QStringLiteral("InterfacesAdded"),
                 this, SLOT(interfacesAdded(QDBusMessage)));
    bus_.connect(udisks::service, udisks::rootPath, udisks::objectManagerInterface, QStringLiteral("InterfacesRemoved"),
                 this, SLOT(interfacesRemoved(QDBusMessage)));
}

namespace {

std::optional<udisks::ObjectMap> managedObjects(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        udisks::service, udisks::rootPath, udisks::objectManagerInterface, QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, listTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return qdbus_cast<udisks::ObjectMap>(reply.arguments().constFirst());
}

} // namespace

std::optional<QList<ServiceDrive>> UDisksDriveService::floppyDrives()
{
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_);
    if (!objects)
        return std::nullopt;
    QList<ServiceDrive> drives;
    for (const udisks::FloppyBlock& block : udisks::floppyBlocks(*objects))
        drives.append({block.device, block.vendor, block.model, block.size});
    return drives;
}

ServiceOpen UDisksDriveService::openForWriting(const QByteArray& device)
{
    ServiceOpen result;
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    if (!block)
        return result; // no service, or not one of its devices: nothing to add to the writer's own answer
    // Exclusive, like the writer's own open: it fails while the device is
    // mounted or held, and keeps others from mounting it meanwhile.
    QVariantMap options = interactiveOptions();
    options.insert(QStringLiteral("flags"), int(O_EXCL));
    const QDBusMessage reply = bus_.call(
        interactiveCall(*block, udisks::blockInterface, QStringLiteral("OpenDevice"), {QStringLiteral("rw"), options}),
        QDBus::Block, interactiveTimeoutMilliseconds);
    result.answer = answerOf(reply);
    if (result.answer != ServiceAnswer::Done) {
        result.detail = reply.errorMessage();
        return result;
    }
    const QDBusUnixFileDescriptor descriptor =
        reply.arguments().isEmpty() ? QDBusUnixFileDescriptor()
                                    : qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // The descriptor closes with the object: keep a copy of our own.
    result.fd = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (result.fd < 0) {
        result.answer = ServiceAnswer::Failed;
        result.detail = QStringLiteral("the disk service sent no file descriptor");
    }
    return result;
}

ServiceUnmount UDisksDriveService::unmountAll(const QByteArray& device)
{
    ServiceUnmount result;
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    if (!block) {
        result.answer = ServiceAnswer::Failed; // with no detail: as if there were no service
        return result;
    }
    for (const udisks::MountedFilesystem& filesystem : udisks::mountedFilesystemsOn(*objects, *block)) {
        result.mountPoints += filesystem.mountPoints;
        const QDBusMessage reply = bus_.call(interactiveCall(filesystem.objectPath, udisks::filesystemInterface,
                                                             QStringLiteral("Unmount"), {interactiveOptions()}),
                                             QDBus::Block, interactiveTimeoutMilliseconds);
        const ServiceAnswer answer = answerOf(reply);
        if (answer != ServiceAnswer::Done) {
            result.answer = answer;
            result.detail = reply.errorMessage();
            return result;
        }
    }
    return result;
}

bool UDisksDriveService::watch(const QByteArray& device)
{
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    if (!block)
        return false;
    const QMutexLocker locker(&mutex_);
    watchedBlocks_.insert(*block);
    goneBlocks_.remove(*block);
    return true;
}

bool UDisksDriveService::stillAttached(const QByteArray& device)
{
    // Asked again rather than trusted to the signals alone, which may not
    // have arrived yet when the writing ends.
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    const QMutexLocker locker(&mutex_);
    if (!block)
        return !objects; // no answer from the service: nothing known against it
    return !goneBlocks_.contains(*block);
}

void UDisksDriveService::interfacesAdded(const QDBusMessage& message)
{
    Q_UNUSED(message)
    emit drivesChanged();
}

void UDisksDriveService::interfacesRemoved(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    const QString path = arguments.at(0).value<QDBusObjectPath>().path();
    const QStringList interfaces = arguments.at(1).toStringList();
    if (interfaces.contains(udisks::blockInterface)) {
        const QMutexLocker locker(&mutex_);
        if (watchedBlocks_.contains(path))
            goneBlocks_.insert(path);
    }
    emit drivesChanged();
}
