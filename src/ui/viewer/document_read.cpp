#include "ui/viewer/document_read.h"

#include "cd/cd_path.h"
#include "cd/raw_file.h"

#include <QPromise>

#include <memory>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace {

std::optional<QByteArray> readDocument(const QByteArray& storedPath, qint64 maxBytes)
{
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return std::nullopt;
    RawFile file = readWholeFile(*path, maxBytes);
    if (!file.ok())
        return std::nullopt;
    return std::move(file.bytes);
}

} // namespace

DocumentRead::DocumentRead(QByteArray storedPath, qint64 maxBytes, Done done)
{
    auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QObject::connect(&watcher_, &QFutureWatcherBase::finished, &watcher_, [this, done = std::move(done)] {
        // Taking the result leaves the future neither valid nor finished;
        // where the reading thread lets go of its promise only after that
        // (on one core, say), the promise then cancels and finishes the
        // future again, and the watcher says finished a second time, with
        // no result to take.
        if (finished_)
            return;
        finished_ = true;
        done(watcher_.future().takeResult());
    });
    watcher_.setFuture(promise->future());
    // A thread of its own for each read, left to end on its own: a pool
    // would be waited for when the program ends, and a read stuck on a dead
    // mount would then keep the program from ending after its last window
    // has closed. The thread starts with what the starting thread may do
    // (its capabilities, on Linux).
    auto read = [promise, path = std::move(storedPath), maxBytes] {
        // Named, so that a read stuck on a dead mount can be told apart in
        // a debugger, in top and in /proc.
        pthread_setname_np(pthread_self(), readingThreadName);
        promise->start();
        promise->addResult(readDocument(path, maxBytes));
        promise->finish();
    };
    try {
        std::thread(read).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the document cannot be shown.
        promise->start();
        promise->addResult(std::nullopt);
        promise->finish();
    }
}

DocumentRead::~DocumentRead()
{
    watcher_.disconnect();
}
