#pragma once

#include "diskwriter/drives/drive_service.h"
#include "diskwriter/drives/mount_table.h"
#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/engine/target_io.h"
#include "diskwriter/terms/write_outcome.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// One write and verification (DisketteWriter::run) on a thread of the job's
// own, so that whoever starts it stays responsive while a slow drive works.
// Not on Qt's global pool: it has as many threads as the machine has cores,
// and the toolkit's own painting hands work to it and waits for it, so on
// one or two cores a write held by a slow drive or a password dialog would
// freeze every window of the process. Every
// request to the disk service is made there too, and given up on cancel(),
// since the service (and polkit's password dialog behind it) may take any
// time to answer. With a service, a drive pulled out while it was written
// ends as removed, whatever the writing made of it. Its
// signals are sent from the writing thread and arrive queued, in order, in
// the thread the job lives in; finished() comes after the last of them.
//
// The progress goes through signals of its own, not through the future's:
// a future reports whole numbers only, at most 25 times a second, and
// drops what comes after a cancel, while every figure and the result of a
// cancelled run are needed here.
class WriteJob : public QObject {
    Q_OBJECT
public:
    // `service` may be null, and must outlive the job.
    WriteJob(WriteRequest request, std::unique_ptr<TargetIo> io, MountSources mounts, DriveService* service,
             QObject* parent = nullptr);
    // Tells the disk service's requests whether the writer's own agent's
    // password question was closed without an answer (ServiceWait).
    void setQuestionClosed(std::function<std::optional<bool>()> questionClosed)
    {
        questionClosed_ = std::move(questionClosed);
    }
    // Cancels a run still under way and waits for it to stop.
    ~WriteJob() override;

    void start();
    // Stops at the next chunk, or at the next sector of a chunk that the
    // drive is asked for again sector by sector; the result says what that
    // left.
    void cancel() { cancel_ = true; }
    // Once finished() was sent.
    WriteResult result() const { return watcher_.result(); }

signals:
    void progressed(WritePhase phase, qint64 done, qint64 total);
    // A sentence about something done on the way ("... was unmounted").
    void noticed(const QString& notice);
    // The disk service waits for the user to give a password (true), or
    // it answered (false). The request waits until what was connected to
    // this before start() has heard the first, so that what it says comes
    // before the password question.
    void authorising(bool waiting);
    void finished();

private:
    WriteResult run();

    const WriteRequest request_;
    const std::unique_ptr<TargetIo> io_;
    const MountSources mounts_;
    DriveService* const service_;
    std::atomic_bool cancel_{false};
    std::atomic_int heard_{0}; // how often authorising(true) was heard
    std::function<std::optional<bool>()> questionClosed_;
    // Declared before the watcher: it goes last, once the run has ended.
    QThreadPool thread_;
    QFutureWatcher<WriteResult> watcher_;
};
