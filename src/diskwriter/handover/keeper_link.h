#pragma once

#include "diskwriter/handover/keeper_wire.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QLocalSocket;

// The later writer's end: a link to the keeper for one request.
class KeeperLink : public QObject {
    Q_OBJECT
public:
    // Nothing when no keeper listens at `socketPath`, or the path is not a
    // socket of the user's own (a link, another user's), or the peer is
    // another user.
    static std::unique_ptr<KeeperLink> connectTo(const QByteArray& socketPath);
    ~KeeperLink() override;

    void ask(const KeeperRequest& request);
    // An answer the keeper's session offers (WriteSession::Choice).
    void choose(int choice);

signals:
    void accepted();
    void declined();
    // The keeper's session: its stage (WriteSession::Stage), message and
    // choices now.
    void stateChanged(int stage, const QString& message, const QList<int>& choices);
    void progressed(int phase, qint64 done, qint64 total);
    // How the keeper's session ended (Outcome).
    void finished(int outcome, const QString& message);
    // The keeper went away before it said how the writing ended.
    void lost();

private:
    explicit KeeperLink(int fd);
    void readFrames();

    QLocalSocket* socket_;
    QByteArray buffer_;
    bool accepted_ = false;
    bool ended_ = false;
};
