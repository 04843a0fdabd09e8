#pragma once

#include "diskwriter/terms/service_answer.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// A floppy drive as the system's disk service lists it.
struct ServiceDrive {
    QByteArray device; // its block device, "/dev/sdb"
    QString vendor;
    QString model;
    qint64 size = 0; // the diskette's capacity; 0 when it holds none

    // "TEAC FD-05PUB, /dev/sdb, 1.44 MB": the drive as a person knows it.
    QString description() const;
};

// How a request that may wait (for the service, and for the user behind
// it) is waited for: it is given up as soon as `cancel` is set, so that
// Cancel and Close act at once whatever the service does; and `asking`
// hears that the answer is slow in coming (true) and that it came or was
// given up (false). A request that allows a password dialog is slow, as a
// rule, because polkit's agent is asking the user.
struct ServiceWait {
    const std::atomic_bool* cancel = nullptr;
    std::function<void(bool waiting)> asking;
    // Whether the service may ask the user at all (a password dialog); a
    // request that may not is refused where polkit would have asked.
    bool interactive = true;
    // After a refusal where a password would have done: whether the
    // question for it was closed without an answer (true) or answered with
    // a password that was not accepted (false). Only an agent of the
    // writer's own can tell; without one (empty, or nothing) it is not
    // known.
    std::function<std::optional<bool>()> questionClosed;

    bool cancelled() const { return cancel && cancel->load(); }
};

struct ServiceOpen {
    ServiceAnswer answer = ServiceAnswer::Failed;
    int fd = -1;        // with Done: opened for reading and writing, exclusively; the caller owns it
    QString detail;     // the service's own words
    bool asked = false; // the answer was slow: polkit asked the user, as a rule
};

// The system's disk service, which opens and unmounts drives for a user
// who may not open the device node itself, as the system's policy allows
// (asking for a password where it says so). The writer works without one;
// then it sees only what the kernel offers and opens devices itself.
//
// The requests that wait for an answer (all but listFloppyDrives) may come
// from any thread but the service's own, and are meant for the writing
// thread: they wait there, and give up as `wait` says. listFloppyDrives
// waits for nothing. drivesChanged is emitted in the thread the service
// lives in.
class DriveService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    using DriveList = std::optional<QList<ServiceDrive>>;

    // The floppy drives the service knows; nothing when there is no
    // service to ask. Waits for the answer.
    virtual DriveList floppyDrives() = 0;
    // The same without waiting: `listed` is called later, in the thread of
    // `context`, unless `context` is gone by then. By default it calls
    // floppyDrives() from that thread's event loop.
    virtual void listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed);

    // Opens `device` for writing, exclusively. Failed with no detail:
    // there is no service to ask, or it does not know the device.
    virtual ServiceOpen openForWriting(const QByteArray& device, const ServiceWait& wait) = 0;

    // Unmounts every file system on `device` and on its partitions, and
    // nothing on any other device. Failed with no detail: there is no
    // service to ask, or it does not know the device.
    virtual ServiceUnmount unmountAll(const QByteArray& device, const ServiceWait& wait) = 0;

    // Starts watching `device` for being pulled out; false when the
    // service does not know it (a file, a device it does not manage).
    virtual bool watch(const QByteArray& device, const ServiceWait& wait) = 0;
    // Whether the watched `device` is still attached: false once it has
    // been pulled out, even if it came back since.
    virtual bool stillAttached(const QByteArray& device, const ServiceWait& wait) = 0;

    // The drive that `device` is now, as the service knows it (its maker,
    // model, serial number, where it is connected): another disk on the
    // same device number has another identity. Nothing where the service
    // does not know it as a drive.
    virtual std::optional<QString> driveIdentity(const QByteArray& device, const ServiceWait& wait)
    {
        Q_UNUSED(device)
        Q_UNUSED(wait)
        return std::nullopt;
    }

    // Until when the system's policy keeps, for this process, an answer to
    // its question for a password to open drives: an administrator's
    // password given and accepted, which lets this process open drives
    // again without asking; an invalid time where polkit keeps one but
    // does not say until when. Nothing where no such answer is kept (no
    // password was given, the policy keeps none, or it has expired).
    virtual std::optional<QDateTime> keptAuthorisation(const ServiceWait& wait)
    {
        Q_UNUSED(wait)
        return std::nullopt;
    }

signals:
    // A drive or a block device came or went.
    void drivesChanged();
};
