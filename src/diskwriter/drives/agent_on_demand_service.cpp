#include "diskwriter/drives/agent_on_demand_service.h"

#include <QMetaObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>

AgentOnDemandService::AgentOnDemandService(std::shared_ptr<DriveService> service, std::function<bool()> startAgent)
    : service_(std::move(service)), startAgent_(std::move(startAgent))
{
    connect(service_.get(), &DriveService::drivesChanged, this, &DriveService::drivesChanged);
}

AgentOnDemandService::DriveList AgentOnDemandService::floppyDrives()
{
    return service_->floppyDrives();
}

void AgentOnDemandService::listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed)
{
    service_->listFloppyDrives(context, std::move(listed));
}

bool AgentOnDemandService::startedHere()
{
    if (!tried_) {
        tried_ = true;
        running_ = startAgent_ && startAgent_();
    }
    return running_;
}

bool AgentOnDemandService::agentStarted(const ServiceWait& wait)
{
    if (QThread::currentThread() == thread())
        return startedHere();
    // The agent is tied to the thread that starts it (it ends when that
    // thread does), so it is started on this object's thread, where the
    // writer's run began. That thread may be ending the run meanwhile and
    // wait for the writing: a Cancel or Close gives up waiting for it.
    struct Handover {
        QSemaphore done;
        std::atomic_bool running{false};
        std::atomic_bool abandoned{false}; // no agent is needed any more
    };
    const auto handover = std::make_shared<Handover>();
    QMetaObject::invokeMethod(this, [this, handover] {
        if (!handover->abandoned)
            handover->running = startedHere();
        handover->done.release();
    });
    while (!handover->done.tryAcquire(1, 50)) {
        if (wait.cancelled()) {
            handover->abandoned = true;
            return false;
        }
    }
    return handover->running.load();
}

ServiceOpen AgentOnDemandService::openForWriting(const QByteArray& device, const ServiceWait& wait)
{
    const ServiceOpen opened = service_->openForWriting(device, wait);
    if (opened.answer != ServiceAnswer::NoAgent || wait.cancelled() || !agentStarted(wait))
        return opened;
    return service_->openForWriting(device, wait);
}

ServiceUnmount AgentOnDemandService::unmountAll(const QByteArray& device, const ServiceWait& wait)
{
    const ServiceUnmount unmounted = service_->unmountAll(device, wait);
    if (unmounted.answer != ServiceAnswer::NoAgent || wait.cancelled() || !agentStarted(wait))
        return unmounted;
    return service_->unmountAll(device, wait);
}

bool AgentOnDemandService::watch(const QByteArray& device, const ServiceWait& wait)
{
    return service_->watch(device, wait);
}

bool AgentOnDemandService::stillAttached(const QByteArray& device, const ServiceWait& wait)
{
    return service_->stillAttached(device, wait);
}
