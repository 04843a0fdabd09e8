#include "diskwriter/service_target_io.h"

#include <cerrno>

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
        OpenResult adopted = file_.adopt(opened.fd);
        if (adopted.error == 0
            && (adopted.info.kind != TargetKind::BlockDevice || !(adopted.info.device == direct.info.device))) {
            file_.close();
            direct.serviceDetail = QStringLiteral("the disk service opened another device");
            return direct;
        }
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
