#pragma once

#include "diskwriter/drives/drive_service.h"
#include "diskwriter/drives/mount_table.h"
#include "diskwriter/engine/target_io.h"
#include "diskwriter/terms/drive_record.h"
#include "diskwriter/terms/write_outcome.h"
#include "diskwriter/terms/write_request.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// Called between chunks; `done` counts up to `total` over both phases.
using ProgressCallback = std::function<void(WritePhase phase, qint64 done, qint64 total)>;

// Called with a sentence for the user about something done on the way
// ("... was unmounted").
using NoticeCallback = std::function<void(const QString& notice)>;

// Called when the disk service is slow to answer a request that may ask
// the user for a password (true: waiting for the user, as a rule), and
// when the answer came (false).
using AuthorisingCallback = std::function<void(bool waiting)>;

// Writes an image to a diskette and verifies it, through the I/O seam.
//
// All checks come before the first write: what the target is, that a device
// has a diskette's capacity and is not mounted, that a file has the size of
// a diskette image (or none yet), and that the image fits.
//
// The first sector, which makes a diskette bootable, is written last, and
// the old one is cleared first, so that a write that is interrupted or
// fails never leaves a half-written diskette that boots. Flushes between
// the steps keep the device from reordering them. Then the cache is dropped
// and every byte is read back and compared.
//
// With a record of another image in the request, the diskette's first
// track is read before anything is written (before the first sector is
// cleared, which would hide it): while it is the recorded one, the run
// stops, touching nothing.
//
// With a disk service, a diskette mounted (by the desktop, as a rule) is
// unmounted through it first, and the writer says so; without one, or
// when that fails, a mounted diskette is refused.
class DisketteWriter {
public:
    // Bytes per write and per read: two tracks of a 1.44 MB diskette.
    static constexpr qint64 chunkSize = 18432;

    DisketteWriter(TargetIo& io, MountSources mounts, DriveService* service = nullptr);

    // Runs to the end, or until `cancel` is set (looked at between chunks,
    // between the sectors of a chunk that a drive is asked for again sector
    // by sector, and at once while the disk service is asked for
    // something). Cancel before the first write leaves the target as it
    // was; Cancel while verifying a chunk that did not read back clears the
    // first sector, as a failed verification does.
    WriteResult run(const WriteRequest& request, const ProgressCallback& progress, const std::atomic_bool& cancel,
                    const NoticeCallback& notice = {}, const AuthorisingCallback& authorising = {});

    // Whether the writer's own agent's password question was closed
    // without an answer (ServiceWait::questionClosed).
    void setQuestionClosed(std::function<std::optional<bool>()> questionClosed)
    {
        questionClosed_ = std::move(questionClosed);
    }

private:
    TargetIo& io_;
    MountSources mounts_;
    DriveService* service_;
    std::function<std::optional<bool>()> questionClosed_;
};
