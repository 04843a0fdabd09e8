#pragma once

#include "cd/file_descriptor.h"
#include "diskwriter/drives/drive_service.h"
#include "diskwriter/handover/keeper_wire.h"
#include "diskwriter/session/writer_environment.h"
#include "diskwriter/terms/kept_drive.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// polkit keeps an administrator's answer for a few minutes, but only for
// the process that asked, and each diskette is written by a writer of its
// own. So that a set of diskettes asks for the password once, the writer
// that polkit authorised stays a few minutes after its run as the drive's
// keeper (writer_linger.h): it listens on a Unix socket in the user's lock
// folder, and a later writer of the same user that may not open the drive
// itself hands it its diskette: the image (checked), the drive's letter
// and how it may ask the user. The keeper writes it itself, in a write
// session of its own with every rule a writer has (the lock, the diskette
// not swapped, the first sector last, the verification), and sends its
// stages, messages, choices, progress and result back, which the later
// writer shows as its own; the later writer's answers (Start, Write
// anyway, Cancel) go the other way. No descriptor of the drive ever leaves
// the keeper, and a request can only ever be what starting the writer
// asks: a standard diskette image for the one drive it was authorised for.
//
// The keeper serves only the drive polkit authorised it for, known by what
// udisks2 knows of it (DriveService::driveIdentity), and only while polkit
// still keeps its answer for it (DriveService::keptAuthorisation): another
// disk on the same device number, or an answer forgotten, is declined, and
// the later writer asks for itself.

class QLocalSocket;
class QSocketNotifier;
class KeeperConnection;

// The keeper's end: listen() binds the socket, replacing a stale one (no
// listener behind it), and fails while another keeper serves the path.
// It serves on the thread it lives in, from that thread's event loop.
class DriveKeeper : public QObject {
    Q_OBJECT
public:
    // How long a peer may take to send its whole request.
    static constexpr std::chrono::milliseconds requestTimeout{2000};
    // Peers served at once; one more is turned away at once.
    static constexpr int connectionLimit = 16;

    // `environment` is the writer's (lock folder, mount table, disk
    // service); the keeper's sessions ask the service without letting it
    // ask the user, and only for `drive`.
    DriveKeeper(KeptDrive drive, WriterEnvironment environment, QObject* parent = nullptr);
    // Removes the socket, if it is still the one this keeper made.
    ~DriveKeeper() override;

    bool listen();
    // Answers requests until `lifetime` has passed, or polkit's answer
    // has expired, whichever comes first; ended() follows once no writing
    // is under way any more.
    void serve(std::chrono::milliseconds lifetime);

signals:
    void ended();

private:
    friend class KeeperConnection;
    void acceptConnection();
    void stopListening();
    void connectionDone(KeeperConnection* connection);
    void endWhenIdle();

    KeptDrive drive_;
    WriterEnvironment environment_;       // the keeper's sessions': its disk service asks nobody
    std::shared_ptr<DriveService> inner_; // the disk service itself
    FileDescriptor socket_;
    unsigned long long inode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QList<KeeperConnection*> connections_;
    bool serving_ = false;
};
