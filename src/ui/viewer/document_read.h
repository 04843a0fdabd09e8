#pragma once

#include <QByteArray>
#include <QFutureWatcher>

#include <functional>
#include <optional>

// Reading a readme document off the main thread: finding it on the CD,
// looking at what the path names and reading its bytes each wait for the
// file system, which on a slow or stalled mount takes seconds or never
// ends. Meanwhile the windows are painted and can be closed.
//
// The result comes back on the thread that started the read, from its
// event loop: the document's bytes, or nothing when it cannot be shown
// (missing, not a regular file, unreadable, or too large to hold). The
// file is closed again before the result comes back, either way.
class DocumentRead {
public:
    // The name each reading thread carries while it runs.
    static constexpr const char* readingThreadName = "document-read";
    using Done = std::function<void(std::optional<QByteArray> document)>;

    // Starts reading what `storedPath` (as the settings write it) names,
    // at most `maxBytes` bytes; `done` is called once, with the result.
    DocumentRead(QByteArray storedPath, qint64 maxBytes, Done done);
    // A read still under way is left to end on its own; `done` is not
    // called any more.
    ~DocumentRead();
    DocumentRead(const DocumentRead&) = delete;
    DocumentRead& operator=(const DocumentRead&) = delete;

    bool finished() const { return finished_; }

private:
    QFutureWatcher<std::optional<QByteArray>> watcher_;
    bool finished_ = false;
};
