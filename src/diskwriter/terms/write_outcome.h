#pragma once

#include <QString>

// How a run of the writer ended. Each outcome is also the program's exit
// status, so that whoever starts the writer can tell what happened without
// reading its window: 0 only after the image was written and read back
// unchanged.
enum class Outcome {
    Verified = 0,         // written and read back byte for byte
    UsageError = 1,       // the command line names no image or no valid drive
    ImageRefused = 2,     // missing, unreadable or not a standard diskette image
    NoDrive = 3,          // the drive maps to nothing usable
    TargetRefused = 4,    // a safety check refused the target; nothing written
    NoDiskette = 5,       // no diskette in the drive, it was taken out, or the drive was removed
    WriteProtected = 6,   // the diskette (or the file's file system) is read-only
    PermissionDenied = 7, // the user may not write to the device or file
    DeviceBusy = 8,       // another program holds the device
    WriteError = 9,       // writing or flushing failed, or the diskette ended early
    ReadError = 10,       // reading back for the verification failed (the first sector is then cleared)
    Mismatch = 11,        // what was read back differs from the image (as 10)
    Cancelled = 12,       // the user stopped the writer
    NotAllowed = 13,      // the system's policy did not let the disk service open the drive for the user
};

inline int exitCodeOf(Outcome outcome)
{
    return static_cast<int>(outcome);
}

// The end of a run: its outcome and the sentence the user reads.
struct WriteResult {
    Outcome outcome = Outcome::Verified;
    QString message;
    // Stopped before writing: the drive still holds the first track that
    // the request's record names (a diskette not swapped).
    bool stillHoldsRecorded = false;

    bool succeeded() const { return outcome == Outcome::Verified; }
};
