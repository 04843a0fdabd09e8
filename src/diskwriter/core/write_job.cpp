/*
 * Runs a diskette write on a pool thread, so that the caller of start() is not held up. Progress
 * and notices leave run() as signals emitted from that thread, and its return value goes to the
 * watcher's future.
 */
#include "diskwriter/write_job.h"

#include "diskwriter/failure_messages.h"

#include <QtConcurrentRun>

WriteJob::WriteJob(WriteRequest request, std::unique_ptr<TargetIo> io, MountSources mounts, DriveService* service,
                   QObject* parent)
    : QObject(parent), request_(std::move(request)), io_(std::move(io)), mounts_(std::move(mounts)), service_(service)
{
    thread_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcher<WriteResult>::finished, this, &WriteJob::finished);
}

WriteJob::~WriteJob()
{
    // The run uses this object's members, so destruction waits for it; setting the flag first
    // keeps that wait short.
    cancel_ = true;
    watcher_.waitForFinished();
}

void WriteJob::start()
{
    watcher_.setFuture(QtConcurrent::run(&thread_, [this] { return run(); }));
}

WriteResult WriteJob::run()
{
    const AuthorisingCallback authorisingNow = [this](bool waiting) { emit authorising(waiting); };
    const ServiceWait wait{&cancel_, {}};
    // Watching begins before the writer runs, so a drive pulled out midway replaces even a
    // successful result.
    const bool watching = service_ && service_->watch(request_.targetPath, wait);
    DisketteWriter writer(*io_, mounts_, service_);
    const WriteResult result = writer.run(
        request_, [this](WritePhase phase, qint64 done, qint64 total) { emit progressed(phase, done, total); }, cancel_,
        [this](const QString& notice) { emit noticed(notice); }, authorisingNow);
    // Asked again rather than trusted to the service's signals alone, which
    // may not have arrived yet.
    if (watching && !service_->stillAttached(request_.targetPath, wait))
        return removedWhileWriting(request_);
    return result;
}
