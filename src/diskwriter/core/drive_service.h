#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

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

// How the service answered a request on the user's behalf.
enum class ServiceAnswer {
    Done,       // it did what was asked
    NotAllowed, // the system's policy refused the user
    NoAgent,    // the policy asks for a password, and no authentication agent runs to ask for it
    Dismissed,  // the user closed the password dialog
    Failed,     // it tried and failed; the detail says why
};

struct ServiceOpen {
    ServiceAnswer answer = ServiceAnswer::Failed;
    int fd = -1;    // with Done: opened for reading and writing, exclusively; the caller owns it
    QString detail; // the service's own words
};

struct ServiceUnmount {
    ServiceAnswer answer = ServiceAnswer::Done;
    QByteArrayList mountPoints; // what was mounted (all of it unmounted with Done)
    QString detail;
};

// The system's disk service, which opens and unmounts drives for a user
// who may not open the device node itself, as the system's policy allows
// (asking for a password where it says so). The writer works without one;
// then it sees only what the kernel offers and opens devices itself.
//
// Requests may come from any thread. drivesChanged is emitted in the
// thread the service lives in.
class DriveService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The floppy drives the service knows; nothing when there is no
    // service to ask.
    virtual std::optional<QList<ServiceDrive>> floppyDrives() = 0;

    // Opens `device` for writing, exclusively. Failed with no detail:
    // there is no service to ask, or it does not know the device.
    virtual ServiceOpen openForWriting(const QByteArray& device) = 0;

    // Unmounts every file system on `device` and on its partitions, and
    // nothing on any other device. Failed with no detail: there is no
    // service to ask, or it does not know the device.
    virtual ServiceUnmount unmountAll(const QByteArray& device) = 0;

    // Starts watching `device` for being pulled out; false when the
    // service does not know it (a file, a device it does not manage).
    virtual bool watch(const QByteArray& device) = 0;
    // Whether the watched `device` is still attached: false once it has
    // been pulled out, even if it came back since.
    virtual bool stillAttached(const QByteArray& device) = 0;

signals:
    // A drive or a block device came or went.
    void drivesChanged();
};
