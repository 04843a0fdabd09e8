#include "diskwriter/udisks/udisks_drive_service.h"

#include "diskwriter/udisks/udisks_objects.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTimer>

#include <chrono>
#include <thread>

#include <fcntl.h>

namespace {

// Asking the object manager: quick, unless the service must be started.
constexpr int listTimeoutMilliseconds = 15000;

// A request that may ask for a password and has not been answered after
// this long is waiting for the user, as a rule: polkit answers at once
// where its policy decides without asking.
constexpr std::chrono::milliseconds askingAfter(500);
// How often a waiting thread looks for the answer and for Cancel.
constexpr std::chrono::milliseconds waitStep(20);

const QString notAuthorizedPrefix = QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorized");

// Options of a request that may ask the user for a password: udisks2 then
// lets polkit ask through the session's authentication agent.
QVariantMap interactiveOptions(bool interactive = true)
{
    return {{QStringLiteral("auth.no_user_interaction"), !interactive}};
}

QDBusMessage interactiveCall(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments, bool interactive = true)
{
    QDBusMessage call = QDBusMessage::createMethodCall(udisks::service, path, interface, method);
    call.setArguments(arguments);
    call.setInteractiveAuthorizationAllowed(interactive);
    return call;
}

// The answer to a call, as the thread that waited for it saw it.
struct Waited {
    std::optional<QDBusMessage> reply; // none: given up (Cancel)
    bool asked = false;                // the answer was slow: the user was asked, as a rule
};

// Waits in the calling thread, which is not the connection's: the reply is
// taken in by the connection's own thread, so that it can be looked for
// here while Cancel is looked at too.
Waited waitFor(const QDBusPendingCall& call, const ServiceWait& wait, bool interactive)
{
    Waited waited;
    QElapsedTimer clock;
    clock.start();
    while (!call.isFinished()) {
        if (wait.cancelled())
            break;
        if (interactive && !waited.asked && clock.elapsed() >= askingAfter.count()) {
            waited.asked = true;
            if (wait.asking)
                wait.asking(true);
        }
        std::this_thread::sleep_for(waitStep);
    }
    if (waited.asked && wait.asking)
        wait.asking(false);
    if (call.isFinished())
        waited.reply = call.reply();
    return waited;
}

// NotAuthorized, NotAuthorizedCanObtain (a password would do, but no agent
// was there to ask for it), NotAuthorizedDismissed (the user closed the
// password dialog). polkit answers a password that was not accepted as it
// answers a policy that refuses (NotAuthorized): only that the agent was
// asking first tells them apart.
ServiceAnswer answerOf(const Waited& waited)
{
    if (!waited.reply)
        return ServiceAnswer::Abandoned;
    const QDBusMessage& reply = *waited.reply;
    if (reply.type() == QDBusMessage::ReplyMessage)
        return ServiceAnswer::Done;
    const QString name = reply.errorName();
    if (name == notAuthorizedPrefix + QStringLiteral("Dismissed"))
        return ServiceAnswer::Dismissed;
    if (name == notAuthorizedPrefix + QStringLiteral("CanObtain"))
        return ServiceAnswer::NoAgent;
    if (name == notAuthorizedPrefix)
        return waited.asked ? ServiceAnswer::NotAccepted : ServiceAnswer::NotAllowed;
    return ServiceAnswer::Failed;
}

QDBusMessage managedObjectsCall()
{
    return QDBusMessage::createMethodCall(udisks::service, udisks::rootPath, udisks::objectManagerInterface,
                                          QStringLiteral("GetManagedObjects"));
}

// The objects of a reply to GetManagedObjects; nothing for an error, or for
// a reply of any other type, which is never read.
std::optional<udisks::ObjectMap> objectsOf(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != udisks::objectMapSignature)
        return std::nullopt;
    return qdbus_cast<udisks::ObjectMap>(reply.arguments().constFirst());
}

std::optional<udisks::ObjectMap> managedObjects(const QDBusConnection& bus, const ServiceWait& wait)
{
    if (!bus.isConnected())
        return std::nullopt;
    const Waited waited = waitFor(bus.asyncCall(managedObjectsCall(), listTimeoutMilliseconds), wait, false);
    return waited.reply ? objectsOf(*waited.reply) : std::nullopt;
}

DriveService::DriveList drivesOf(const std::optional<udisks::ObjectMap>& objects)
{
    if (!objects)
        return std::nullopt;
    QList<ServiceDrive> drives;
    for (const udisks::FloppyBlock& block : udisks::floppyBlocks(*objects))
        drives.append({block.device, block.vendor, block.model, block.size});
    return drives;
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

DriveService::DriveList UDisksDriveService::floppyDrives()
{
    return drivesOf(managedObjects(bus_, {}));
}

void UDisksDriveService::listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed)
{
    if (!bus_.isConnected()) {
        QTimer::singleShot(0, context, [listed = std::move(listed)] { listed(std::nullopt); });
        return;
    }
    // A child of the context: gone with it, and with it the answer.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(managedObjectsCall(), listTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, listed = std::move(listed)] {
        watcher->deleteLater();
        listed(drivesOf(objectsOf(watcher->reply())));
    });
}

ServiceOpen UDisksDriveService::openForWriting(const QByteArray& device, const ServiceWait& wait)
{
    ServiceOpen result;
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_, wait);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    if (!block) {
        if (wait.cancelled())
            result.answer = ServiceAnswer::Abandoned;
        return result; // no service, or not one of its devices: nothing to add to the writer's own answer
    }
    // Exclusive, like the writer's own open: it fails while the device is
    // mounted or held, and keeps others from mounting it meanwhile.
    QVariantMap options = interactiveOptions(wait.interactive);
    options.insert(QStringLiteral("flags"), int(O_EXCL));
    const Waited waited =
        waitFor(bus_.asyncCall(interactiveCall(*block, udisks::blockInterface, QStringLiteral("OpenDevice"),
                                               {QStringLiteral("rw"), options}, wait.interactive),
                               interactiveTimeoutMilliseconds),
                wait, wait.interactive);
    result.answer = answerOf(waited);
    result.asked = waited.asked;
    if (result.answer != ServiceAnswer::Done) {
        result.detail = waited.reply ? waited.reply->errorMessage() : QString();
        return result;
    }
    // A reply of any other type is never read.
    const QDBusUnixFileDescriptor descriptor =
        waited.reply->signature() == QLatin1String("h")
            ? qdbus_cast<QDBusUnixFileDescriptor>(waited.reply->arguments().constFirst())
            : QDBusUnixFileDescriptor();
    // The descriptor closes with the object: keep a copy of our own.
    result.fd = descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (result.fd < 0) {
        result.answer = ServiceAnswer::Failed;
        result.detail = QStringLiteral("the disk service sent no file descriptor");
    }
    return result;
}

ServiceUnmount UDisksDriveService::unmountAll(const QByteArray& device, const ServiceWait& wait)
{
    ServiceUnmount result;
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_, wait);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    if (!block) {
        // With no detail: as if there were no service.
        result.answer = wait.cancelled() ? ServiceAnswer::Abandoned : ServiceAnswer::Failed;
        return result;
    }
    for (const udisks::MountedFilesystem& filesystem : udisks::mountedFilesystemsOn(*objects, *block)) {
        result.mountPoints += filesystem.mountPoints;
        const Waited waited = waitFor(bus_.asyncCall(interactiveCall(filesystem.objectPath, udisks::filesystemInterface,
                                                                     QStringLiteral("Unmount"), {interactiveOptions()}),
                                                     interactiveTimeoutMilliseconds),
                                      wait, true);
        const ServiceAnswer answer = answerOf(waited);
        if (answer != ServiceAnswer::Done) {
            result.answer = answer;
            result.detail = waited.reply ? waited.reply->errorMessage() : QString();
            return result;
        }
    }
    return result;
}

bool UDisksDriveService::watch(const QByteArray& device, const ServiceWait& wait)
{
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_, wait);
    const std::optional<QString> block = objects ? udisks::blockObjectFor(*objects, device) : std::nullopt;
    if (!block)
        return false;
    const QMutexLocker locker(&mutex_);
    watchedBlocks_.insert(*block);
    goneBlocks_.remove(*block);
    return true;
}

bool UDisksDriveService::stillAttached(const QByteArray& device, const ServiceWait& wait)
{
    // Asked again rather than trusted to the signals alone, which may not
    // have arrived yet when the writing ends.
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_, wait);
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
    // A signal of any other type is never read, but something changed.
    if (message.signature() == QLatin1String("oas")) {
        const QList<QVariant> arguments = message.arguments();
        const QString path = arguments.at(0).value<QDBusObjectPath>().path();
        const QStringList interfaces = arguments.at(1).toStringList();
        if (interfaces.contains(udisks::blockInterface)) {
            const QMutexLocker locker(&mutex_);
            if (watchedBlocks_.contains(path))
                goneBlocks_.insert(path);
        }
    }
    emit drivesChanged();
}
