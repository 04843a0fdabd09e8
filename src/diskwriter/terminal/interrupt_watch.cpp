/*
 * Turns termination signals into a Qt signal by way of a pipe. The handler only writes the
 * signal's number as one byte; the event loop then reads it and emits from ordinary code, where
 * much more is allowed than in a handler. Pipe and previous handlers are globals, so only one
 * watch may exist at a time.
 */
#include "diskwriter/terminal/interrupt_watch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

constexpr int watched[] = {SIGINT, SIGTERM, SIGHUP};

int pipeEnds[2] = {-1, -1};
struct sigaction before[std::size(watched)];

void noteSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds enough signals to cancel.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    // The interrupted code may be about to read errno from its own failed call.
    errno = saved;
}

} // namespace

InterruptWatch::InterruptWatch(QObject* parent) : QObject(parent)
{
    Q_ASSERT(pipeEnds[0] < 0);
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and readPipe() stops once
    // it is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("InterruptWatch: no pipe for the signals: %s", qPrintable(qt_error_string(errno)));
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InterruptWatch::readPipe);

    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(watched); ++i)
        ::sigaction(watched[i], &action, &before[i]);
}

InterruptWatch::~InterruptWatch()
{
    // Handlers go back before the pipe closes, so no late signal writes to a closed descriptor.
    for (size_t i = 0; i < std::size(watched); ++i)
        ::sigaction(watched[i], &before[i], nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void InterruptWatch::readPipe()
{
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i)
            emit interrupted(bytes[i]);
    }
}
