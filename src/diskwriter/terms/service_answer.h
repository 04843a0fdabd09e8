#pragma once

#include <QByteArrayList>
#include <QString>

// How the system's disk service answered a request on the user's behalf.
// polkit decides for it: a policy may allow, refuse, or ask for an
// administrator's password through the session's authentication agent.
enum class ServiceAnswer {
    Done,        // it did what was asked
    NotAllowed,  // the system's policy refuses the user, password or not
    NoAgent,     // a password would allow it, but no authentication agent was there to ask for one
    NotAccepted, // the agent asked, and the password given was not accepted
    Dismissed,   // the user closed the password question without giving a password
    Unanswered,  // the agent asked, and no password that was accepted came: a wrong one, or none
    Failed,      // it tried and failed; the detail says why
    Abandoned,   // the writer stopped waiting for the answer (Cancel)
};

// The answers that are a refusal by the system's policy, in one way or another.
constexpr bool isRefusal(ServiceAnswer answer)
{
    return answer == ServiceAnswer::NotAllowed || answer == ServiceAnswer::NoAgent
           || answer == ServiceAnswer::NotAccepted || answer == ServiceAnswer::Dismissed
           || answer == ServiceAnswer::Unanswered;
}

struct ServiceUnmount {
    ServiceAnswer answer = ServiceAnswer::Done;
    QByteArrayList mountPoints; // what was mounted (all of it unmounted with Done)
    QString detail;
};
