#pragma once

#include "diskwriter/drives/drive_service.h"

#include <functional>
#include <memory>

// The disk service of a window that was started from a terminal: the
// desktop's own authentication agent is the one that asks for a password,
// so the writer starts no agent of its own at first. Only where the
// service says that a password would do but no agent was there to ask
// (NoAgent: a desktop without an agent, a window over ssh -X), it has
// `startAgent` start one (polkit's text agent, which asks on the terminal)
// and asks the service once more. `startAgent` says whether an agent now
// runs; it is called once at most, and on the thread this object lives in
// (the main thread), whichever thread the request came from.
class AgentOnDemandService final : public DriveService {
public:
    AgentOnDemandService(std::shared_ptr<DriveService> service, std::function<bool()> startAgent);

    DriveList floppyDrives() override;
    void listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed) override;
    ServiceOpen openForWriting(const QByteArray& device, const ServiceWait& wait) override;
    ServiceUnmount unmountAll(const QByteArray& device, const ServiceWait& wait) override;
    bool watch(const QByteArray& device, const ServiceWait& wait) override;
    bool stillAttached(const QByteArray& device, const ServiceWait& wait) override;

private:
    // Whether an agent runs now, starting it the first time it is needed;
    // false too where the request is cancelled meanwhile.
    bool agentStarted(const ServiceWait& wait);
    bool startedHere();

    std::shared_ptr<DriveService> service_;
    std::function<bool()> startAgent_;
    bool tried_ = false; // read and written on this object's thread only
    bool running_ = false;
};
