#pragma once

#include "diskwriter/drives/drive_service.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutex>
#include <QSet>

// The disk service through udisks2 on the system bus: drives from its
// object manager, devices opened with Block.OpenDevice and file systems
// unmounted with Filesystem.Unmount, both with interactive authorisation
// allowed, so that the desktop's authentication agent can ask for a
// password where polkit's policy says so.
//
// Without a system bus or without udisks2 on it, floppyDrives() answers
// nothing, and the writer works as it does without a service. Replies and
// signals of an unexpected type are never read, and count as no answer.
// Every call is made without blocking the bus: the thread that waits for
// an answer looks for Cancel meanwhile.
class UDisksDriveService final : public DriveService {
    Q_OBJECT
public:
    explicit UDisksDriveService(const QDBusConnection& bus = QDBusConnection::systemBus(), QObject* parent = nullptr);

    DriveList floppyDrives() override;
    // With a QDBusPendingCallWatcher: the context's thread never waits.
    void listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed) override;
    ServiceOpen openForWriting(const QByteArray& device, const ServiceWait& wait) override;
    ServiceUnmount unmountAll(const QByteArray& device, const ServiceWait& wait) override;
    bool watch(const QByteArray& device, const ServiceWait& wait) override;
    bool stillAttached(const QByteArray& device, const ServiceWait& wait) override;
    std::optional<QString> driveIdentity(const QByteArray& device, const ServiceWait& wait) override;
    // From polkit's temporary authorizations for this process's session
    // (EnumerateTemporaryAuthorizations), those of this very process for
    // opening devices; else, where polkit authorises this process to open
    // devices by an authorization it keeps for it (CheckAuthorization
    // without interaction), one whose end is not known (an invalid time).
    std::optional<QDateTime> keptAuthorisation(const ServiceWait& wait) override;

    // How long a request that may ask the user for a password may take.
    static constexpr int interactiveTimeoutMilliseconds = 5 * 60 * 1000;

private slots:
    void interfacesAdded(const QDBusMessage& message);
    void interfacesRemoved(const QDBusMessage& message);

private:
    QDBusConnection bus_;
    QMutex mutex_;
    QSet<QString> watchedBlocks_; // object paths of the blocks being written
    QSet<QString> goneBlocks_;    // those of them that went away
};
