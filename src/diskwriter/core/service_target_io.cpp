#include "diskwriter/service_target_io.h"

#include <cerrno>
#include <fcntl.h>

namespace {

// An opener answers at once, or not at all: polkit is never asked for it.
constexpr std::chrono::milliseconds openerTimeout(5000);

} // namespace

// The descriptor if it opened the device that was asked for, whoever
// answered: a failed open otherwise, with `asked`'s error.
OpenResult ServiceTargetIo::adoptIfSame(int fd, const OpenResult& asked)
{
    OpenResult adopted = file_.adopt(fd);
    if (adopted.error == 0
        && (adopted.info.kind != TargetKind::BlockDevice || !(adopted.info.device == asked.info.device))) {
        file_.close();
        OpenResult refused = asked;
        refused.serviceDetail = QStringLiteral("the disk service opened another device");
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

    const QByteArray openerPath =
        lockFolder_.isEmpty() ? QByteArray() : openerSocketPath(lockFolder_, direct.info.device);
    if (!openerPath.isEmpty() && !wait_.cancelled()) {
        const FileDescriptor handed = fetchFromOpener(openerPath, path, openerTimeout);
        if (handed.isOpen()) {
            const OpenResult adopted = adoptIfSame(::fcntl(handed.get(), F_DUPFD_CLOEXEC, 0), direct);
            if (adopted.error == 0 && adopted.serviceDetail.isEmpty())
                return adopted;
            // Not what was asked for: the service is asked as ever.
        }
    }

    const ServiceOpen opened = service_.openForWriting(path, wait_);
    switch (opened.answer) {
    case ServiceAnswer::Done: {
        // What came back must be the device that was asked for, whoever
        // answered on the bus.
        OpenResult adopted = adoptIfSame(opened.fd, direct);
        if (adopted.error == 0 && adopted.serviceDetail.isEmpty() && opened.asked && handoff_ && !openerPath.isEmpty())
            handoff_->authorised({path, openerPath});
        return adopted;
    }
    case ServiceAnswer::NotAllowed:
    case ServiceAnswer::NoAgent:
    case ServiceAnswer::NotAccepted:
    case ServiceAnswer::Dismissed:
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
