#include "diskwriter/session/write_job.h"

#include "diskwriter/messages/failure_messages.h"

#include <QtConcurrentRun>

#include <chrono>
#include <thread>

WriteJob::WriteJob(WriteRequest request, std::unique_ptr<TargetIo> io, MountSources mounts, DriveService* service,
                   QObject* parent)
    : QObject(parent), request_(std::move(request)), io_(std::move(io)), mounts_(std::move(mounts)), service_(service)
{
    thread_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcher<WriteResult>::finished, this, &WriteJob::finished);
}

WriteJob::~WriteJob()
{
    cancel_ = true;
    watcher_.waitForFinished();
}

void WriteJob::start()
{
    // After the receivers connected so far: heard once they have.
    connect(this, &WriteJob::authorising, this, [this](bool waiting) {
        if (waiting)
            ++heard_;
    });
    watcher_.setFuture(QtConcurrent::run(&thread_, [this] { return run(); }));
}

WriteResult WriteJob::run()
{
    const AuthorisingCallback authorisingNow = [this](bool waiting) {
        const int before = heard_;
        emit authorising(waiting);
        if (!waiting)
            return;
        // The notice first, then the question: polkit's agent may ask on
        // the same terminal at once. A thread that does not come to it
        // in a while does not hold the request up.
        for (int step = 0; step < 200 && heard_ == before && !cancel_; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    ServiceWait wait;
    wait.cancel = &cancel_;
    const bool watching = service_ && service_->watch(request_.targetPath, wait);
    DisketteWriter writer(*io_, mounts_, service_);
    writer.setQuestionClosed(questionClosed_);
    const WriteResult result = writer.run(
        request_, [this](WritePhase phase, qint64 done, qint64 total) { emit progressed(phase, done, total); }, cancel_,
        [this](const QString& notice) { emit noticed(notice); }, authorisingNow);
    // Asked again rather than trusted to the service's signals alone, which
    // may not have arrived yet.
    if (watching && !service_->stillAttached(request_.targetPath, wait))
        return removedWhileWriting(request_);
    return result;
}
