#include "diskwriter/udisks/udisks_drive_service.h"

#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/udisks/udisks_objects.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QTimer>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Asking the object manager: quick, unless the service must be started.
constexpr int listTimeoutMilliseconds = 15000;

// A request that may ask for a password and has not been answered after
// this long is waiting for the user, as a rule: polkit answers at once
// where its policy decides without asking. Only where polkit does not say
// whether a password would have done is a refusal told by this too.
constexpr std::chrono::milliseconds askingAfter(500);
// How often a waiting thread looks for the answer and for Cancel.
constexpr std::chrono::milliseconds waitStep(20);

// polkit answers a question without interaction at once, as a rule; one
// not answered by then is left to the timing of udisks2's answer.
constexpr int polkitTimeoutMilliseconds = 2000;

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

// How a request that may ask for a password is to be told as waiting for
// the user: polkit said beforehand that it will ask (AtOnce), that it will
// not (Never), or did not say (ByTime: an answer slow in coming is taken as
// the user being asked).
enum class Asking {
    Never,
    AtOnce,
    ByTime,
};

// Waits in the calling thread, which is not the connection's: the reply is
// taken in by the connection's own thread, so that it can be looked for
// here while Cancel is looked at too.
Waited waitFor(const QDBusPendingCall& call, const ServiceWait& wait, Asking asking)
{
    Waited waited;
    QElapsedTimer clock;
    clock.start();
    if (asking == Asking::AtOnce) {
        waited.asked = true;
        if (wait.asking)
            wait.asking(true);
    }
    while (!call.isFinished()) {
        if (wait.cancelled())
            break;
        if (asking == Asking::ByTime && !waited.asked && clock.elapsed() >= askingAfter.count()) {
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

// The process' start time (field 22 of /proc/self/stat), with which polkit
// tells this process from a later one with the same id.
std::optional<quint64> ownStartTime()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = stat.readAll();
    // The command name, in parentheses, may hold spaces: count from its end.
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> fields = text.mid(end + 1).simplified().split(' ');
    constexpr int startTimeAfterName = 22 - 3; // fields 1 and 2 are the id and the name
    if (fields.size() <= startTimeAfterName)
        return std::nullopt;
    bool ok = false;
    const quint64 startTime = fields.at(startTimeAfterName).toULongLong(&ok);
    return ok ? std::optional<quint64>(startTime) : std::nullopt;
}

QDBusMessage checkAuthorizationCall(const QString& action, quint64 startTime)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("CheckAuthorization"));
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("unix-process")
            << QVariantMap{{QStringLiteral("pid"), QVariant::fromValue(quint32(::getpid()))},
                           {QStringLiteral("start-time"), QVariant::fromValue(startTime)}};
    subject.endStructure();
    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    // Flags 0: polkit never asks the user for this.
    call.setArguments({QVariant::fromValue(subject), action, QVariant::fromValue(details), quint32(0), QString()});
    return call;
}

// polkit's answer to CheckAuthorization: (is_authorized, is_challenge,
// details).
struct AuthorizationResult {
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
};

// The answer in a reply; nothing for no answer, an error, or a reply of
// any other type.
std::optional<AuthorizationResult> authorizationResultOf(const Waited& waited)
{
    if (!waited.reply || waited.reply->type() != QDBusMessage::ReplyMessage
        || waited.reply->signature() != QLatin1String("(bba{ss})"))
        return std::nullopt;
    const QDBusArgument argument = waited.reply->arguments().constFirst().value<QDBusArgument>();
    AuthorizationResult result;
    argument.beginStructure();
    argument >> result.authorized >> result.challenge >> result.details;
    argument.endStructure();
    return result;
}

// Whether polkit would accept a password for the action (is_challenge);
// nothing where its reply does not say.
std::optional<bool> challengeOf(const Waited& waited)
{
    const std::optional<AuthorizationResult> result = authorizationResultOf(waited);
    if (!result)
        return std::nullopt;
    return result->challenge;
}

// Whether polkit authorises the action for this process by an answer it
// keeps for it (a password given earlier): its result names the kept
// authorisation.
bool authorisedByKeptAnswer(const Waited& waited)
{
    const std::optional<AuthorizationResult> result = authorizationResultOf(waited);
    return result && result->authorized
           && !result->details.value(QStringLiteral("polkit.temporary_authorization_id")).isEmpty();
}

// After a plain NotAuthorized: polkit answers a password not accepted and
// a password question closed (by the text agent) as it answers a policy
// that allows no password. Asked whether a password would have done for
// any of the actions udisks2 may have checked, it tells the first two from
// the third. Nothing where it does not say.
std::optional<bool> passwordWouldDo(const QDBusConnection& bus, const QStringList& actions, const ServiceWait& wait)
{
    const std::optional<quint64> startTime = ownStartTime();
    if (!startTime)
        return std::nullopt;
    std::optional<bool> would = false;
    for (const QString& action : actions) {
        const std::optional<bool> challenge = challengeOf(waitFor(
            bus.asyncCall(checkAuthorizationCall(action, *startTime), polkitTimeoutMilliseconds), wait, Asking::Never));
        if (challenge == true)
            return true;
        if (!challenge)
            would = std::nullopt;
    }
    return would;
}

// NotAuthorized, NotAuthorizedCanObtain (a password would do, but no agent
// was there to ask for it), NotAuthorizedDismissed (the user closed the
// password dialog). For a plain NotAuthorized, polkit is asked whether a
// password would have done (see passwordWouldDo); where it does not say,
// only that the agent was asking first tells a password not accepted from
// a policy that refuses.
ServiceAnswer answerOf(const Waited& waited, const ServiceWait& wait,
                       const std::function<std::optional<bool>()>& passwordWouldHaveDone)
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
    if (name == notAuthorizedPrefix) {
        const std::optional<bool> would = passwordWouldHaveDone();
        if (would == false || (!would && !waited.asked))
            return ServiceAnswer::NotAllowed;
        // A password would have done, and the agent asked for one: only
        // an agent of the writer's own tells whether one was given.
        const std::optional<bool> closed = wait.questionClosed ? wait.questionClosed() : std::nullopt;
        if (!closed)
            return ServiceAnswer::Unanswered;
        return *closed ? ServiceAnswer::Dismissed : ServiceAnswer::NotAccepted;
    }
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
    const Waited waited = waitFor(bus.asyncCall(managedObjectsCall(), listTimeoutMilliseconds), wait, Asking::Never);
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

// The actions udisks2 checks to open a device: the second for a device
// of the system's own.
QStringList openActions()
{
    return {QStringLiteral("org.freedesktop.udisks2.open-device"),
            QStringLiteral("org.freedesktop.udisks2.open-device-system")};
}

// The login session this process is in, as polkit names it: logind puts
// a session's processes in the cgroup "session-ID.scope".
std::optional<QString> ownSessionId()
{
    QFile cgroup(QStringLiteral("/proc/self/cgroup"));
    if (cgroup.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cgroup.readAll().split('\n')) {
            for (const QByteArray& part : line.mid(line.lastIndexOf(':') + 1).split('/')) {
                if (part.startsWith("session-") && part.endsWith(".scope") && part.size() > 14)
                    return QString::fromUtf8(part.mid(8, part.size() - 14));
            }
        }
    }
    const QString fromEnvironment = qEnvironmentVariable("XDG_SESSION_ID");
    return fromEnvironment.isEmpty() ? std::nullopt : std::optional<QString>(fromEnvironment);
}

QDBusMessage temporaryAuthorizationsCall(const QString& session)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.PolicyKit1"), QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
        QStringLiteral("org.freedesktop.PolicyKit1.Authority"), QStringLiteral("EnumerateTemporaryAuthorizations"));
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("unix-session") << QVariantMap{{QStringLiteral("session-id"), session}};
    subject.endStructure();
    call.setArguments({QVariant::fromValue(subject)});
    return call;
}

// The latest end of the answers polkit keeps for this very process (its id
// and start time) for `actions`; nothing for none, an error, or a reply of
// any other type.
std::optional<QDateTime> keptUntil(const QDBusMessage& reply, const QStringList& actions, quint64 startTime)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a(ss(sa{sv})tt)"))
        return std::nullopt;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    std::optional<QDateTime> until;
    list.beginArray();
    while (!list.atEnd()) {
        QString id;
        QString action;
        QString kind;
        QVariantMap details;
        quint64 obtained = 0;
        quint64 expires = 0;
        list.beginStructure();
        list >> id >> action;
        list.beginStructure();
        list >> kind >> details;
        list.endStructure();
        list >> obtained >> expires;
        list.endStructure();
        const bool thisProcess = kind == QLatin1String("unix-process")
                                 && details.value(QStringLiteral("pid")).toUInt() == quint32(::getpid())
                                 && details.value(QStringLiteral("start-time")).toULongLong() == startTime;
        if (!thisProcess || !actions.contains(action))
            continue;
        const QDateTime end = QDateTime::fromSecsSinceEpoch(qint64(expires));
        if (!until || end > *until)
            until = end;
    }
    list.endArray();
    return until;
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
    // Whether polkit will ask: then the writer says that it waits for the
    // user before the question comes, so that what it says never falls
    // into the agent's own lines.
    Asking asking = Asking::Never;
    if (wait.interactive) {
        const std::optional<bool> challenge = passwordWouldDo(bus_, openActions(), wait);
        asking = !challenge ? Asking::ByTime : *challenge ? Asking::AtOnce : Asking::Never;
    }
    // Exclusive, like the writer's own open: it fails while the device is
    // mounted or held, and keeps others from mounting it meanwhile.
    QVariantMap options = interactiveOptions(wait.interactive);
    options.insert(QStringLiteral("flags"), int(O_EXCL));
    const Waited waited =
        waitFor(bus_.asyncCall(interactiveCall(*block, udisks::blockInterface, QStringLiteral("OpenDevice"),
                                               {QStringLiteral("rw"), options}, wait.interactive),
                               interactiveTimeoutMilliseconds),
                wait, asking);
    result.answer = answerOf(waited, wait, [this, &wait] { return passwordWouldDo(bus_, openActions(), wait); });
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
        result.detail = serviceSentNoDescriptor();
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
                                      wait, Asking::ByTime);
        // A file system this user did not mount is the only one udisks2 asks about.
        const ServiceAnswer answer = answerOf(waited, wait, [this, &wait] {
            return passwordWouldDo(bus_, {QStringLiteral("org.freedesktop.udisks2.filesystem-unmount-others")}, wait);
        });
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

std::optional<QString> UDisksDriveService::driveIdentity(const QByteArray& device, const ServiceWait& wait)
{
    const std::optional<udisks::ObjectMap> objects = managedObjects(bus_, wait);
    return objects ? udisks::driveIdentityOf(*objects, device) : std::nullopt;
}

std::optional<QDateTime> UDisksDriveService::keptAuthorisation(const ServiceWait& wait)
{
    const std::optional<quint64> startTime = ownStartTime();
    if (!bus_.isConnected() || !startTime)
        return std::nullopt;
    // An agent of the whole session (a desktop's) keeps its answers in the
    // session's list, with their end.
    if (const std::optional<QString> session = ownSessionId()) {
        const Waited listed = waitFor(bus_.asyncCall(temporaryAuthorizationsCall(*session), polkitTimeoutMilliseconds),
                                      wait, Asking::Never);
        const std::optional<QDateTime> until =
            listed.reply ? keptUntil(*listed.reply, openActions(), *startTime) : std::nullopt;
        if (until && *until > QDateTime::currentDateTimeUtc())
            return until;
    }
    // An agent for this process alone (the text agent the writer starts)
    // keeps them out of that list: polkit, asked without interaction,
    // tells whether it authorises this process by a kept answer, though
    // not until when.
    for (const QString& action : openActions()) {
        if (authorisedByKeptAnswer(
                waitFor(bus_.asyncCall(checkAuthorizationCall(action, *startTime), polkitTimeoutMilliseconds), wait,
                        Asking::Never)))
            return QDateTime();
    }
    return std::nullopt;
}
