#pragma once

#include <QString>

#include <utility>
#include <variant>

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

// Why the writer will not do what it was asked: the way the run ends and
// the sentence that says why. Every part of the writer refuses with one,
// so that a refusal found anywhere can end a run as it stands. A part that
// does not know the run (the lock folder, a lock or record file) words its
// reason as a clause, "the lock file /x is a symbolic link", which the
// run's own refusal puts into its sentence (lockRefused()).
using Refusal = WriteResult;

// What a function gives that either finds its value or refuses:
//
//     const OrRefusal<QByteArray> image = loadDisketteImage(path);
//     if (!image.ok())
//         return image.refusal();
//     use(*image);
template <typename T>
class OrRefusal {
public:
    OrRefusal(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    OrRefusal(Refusal refusal) : held_(std::in_place_index<1>, std::move(refusal)) {}

    bool ok() const { return held_.index() == 0; }

    // Only when ok().
    const T& value() const { return std::get<0>(held_); }
    T& value() { return std::get<0>(held_); }
    const T& operator*() const { return value(); }
    T& operator*() { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Only when not ok().
    const Refusal& refusal() const { return std::get<1>(held_); }

private:
    std::variant<T, Refusal> held_;
};
