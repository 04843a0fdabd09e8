#pragma once

#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/session/command_line.h"
#include "diskwriter/session/writer_environment.h"
#include "diskwriter/terms/write_outcome.h"

#include <optional>

// Everything that can be settled before the drive is locked: the command
// line, the image (read and checked) and the drive's target. The target
// itself is checked only once the drive is locked, since the diskette in
// it may change while a writer waits.
struct PreparedWrite {
    WriteRequest request;
    QByteArray lockKey;
    std::optional<Refusal> refusal;
    // No drive yet, but one plugged in may still be found: the disk
    // service tells when drives come.
    bool driveMayAppear = false;

    bool ok() const { return !refusal; }
};

// `serviceDrives`: the floppy drives the disk service listed; nothing
// without a service, or when it did not answer.
PreparedWrite prepareWrite(const CommandLine& commandLine, const WriterEnvironment& environment,
                           const DriveService::DriveList& serviceDrives);
