#include "diskwriter/engine/service_target_io.h"

#include "diskwriter/handover/keeper_wire.h"
#include "diskwriter/messages/failure_messages.h"

#include <cerrno>
#include <fcntl.h>

// The descriptor if it opened the device that was asked for, whoever
// answered: a failed open otherwise, with `asked`'s error.
OpenResult ServiceTargetIo::adoptIfSame(int fd, const OpenResult& asked)
{
    OpenResult adopted = file_.adopt(fd);
    if (adopted.error == 0
        && (adopted.info.kind != TargetKind::BlockDevice || !(adopted.info.device == asked.info.device))) {
        file_.close();
        OpenResult refused = asked;
        refused.serviceDetail = keeper_messages::anotherDeviceOpened();
        return refused;
    }
    return adopted;
}

OpenResult ServiceTargetIo::open(const QByteArray& path, bool create)
{
    OpenResult direct = file_.open(path, create);
    const bool denied = direct.error == EACCES || direct.error == EPERM;
    if (!denied || direct.info.kind != TargetKind::BlockDevice)
        return direct;

    const ServiceOpen opened = service_.openForWriting(path, wait_);
    switch (opened.answer) {
    case ServiceAnswer::Done: {
        // What came back must be the device that was asked for, whoever
        // answered on the bus.
        OpenResult adopted = adoptIfSame(opened.fd, direct);
        if (adopted.error == 0 && adopted.serviceDetail.isEmpty() && handoff_)
            leaveForKeeper(path, direct.info.device);
        return adopted;
    }
    case ServiceAnswer::NotAllowed:
    case ServiceAnswer::NoAgent:
    case ServiceAnswer::NotAccepted:
    case ServiceAnswer::Dismissed:
    case ServiceAnswer::Unanswered:
        direct.serviceRefusal = opened.answer;
        direct.serviceDetail = opened.detail;
        return direct;
    case ServiceAnswer::Failed:
    case ServiceAnswer::Abandoned: // Cancel: the writer says so, not the open
        break;
    }
    // A service that cannot help leaves the writer's own answer, which
    // says which group gives access, with the service's reason beside it.
    direct.serviceDetail = opened.detail;
    return direct;
}

void ServiceTargetIo::leaveForKeeper(const QByteArray& path, DeviceNumber device)
{
    // Read from polkit, not guessed: a kept answer for this process is a
    // password given and accepted, however quickly.
    const QByteArray socketPath = lockFolder_.isEmpty() ? QByteArray() : keeperSocketPath(lockFolder_, device);
    if (socketPath.isEmpty())
        return;
    const std::optional<QDateTime> kept = service_.keptAuthorisation(wait_);
    const std::optional<QString> identity = kept ? service_.driveIdentity(path, wait_) : std::nullopt;
    if (kept && identity)
        handoff_->authorised({path, socketPath, *identity, *kept});
}
