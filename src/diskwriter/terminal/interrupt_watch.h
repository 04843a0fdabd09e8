#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, kill, a terminal that went away) as
// a Qt signal in the event loop, so that they stop the writing the way
// Cancel does: the first sector stays unwritten and the drive's lock is
// released, however often they come. The handler only writes a byte to a
// pipe; a socket notifier reads it in the event loop.
//
// One at a time: the handlers are the process's own. The ones before are
// put back when the watch goes.
class InterruptWatch : public QObject {
    Q_OBJECT
public:
    explicit InterruptWatch(QObject* parent = nullptr);
    ~InterruptWatch() override;

signals:
    // Once for each signal that came.
    void interrupted(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};
