#pragma once

#include "diskwriter/session/write_session.h"

#include <array>
#include <cstdint>
#include <initializer_list>

// A write session's stages and the ways between them, in one table: for
// each stage, which event leads where, and what the front ends are told on
// the way. WriteSession::apply() looks an event up here; an event with no
// row for the current stage is ignored and tells the front ends nothing.

// What a session hears: the user's Cancel, and what the disk service, the
// lock, the writing and a keeper report.
enum class SessionEvent : int {
    AskForDrives,         // started with a disk service, which is asked for the floppy drives
    DriveMayAppear,       // none of them is the drive, and one may be plugged in
    LockFolderPassedOver, // the usual lock folder could not be used: said at once
    DriveHeld,            // another writer holds the drive, or still does
    DriveFreed,           // the other writer let go, and a person is there to be asked
    WritingOpens,         // the drive is opened and the diskette looked at
    WritingBegins,        // the first figures
    VerifyingBegins,      // the first figures of reading back
    MoreFigures,          // figures after those
    Noticed,              // the writing said something first (a diskette unmounted)
    AuthorisingBegins,    // the disk service waits for polkit
    AuthorisingEnds,      // polkit has answered
    StillHeld,            // the diskette was not swapped, and a person is asked for it
    Cancel,               // the user's
    Ended,                // the run has its result
    KeeperShows,          // the keeper that writes is in a stage of its own
    KeeperFigures,        // the keeper's figures
};

// What the front ends are told on a transition. Each is made from the
// session's facts in one place (WriteSession::sentence()).
enum class SessionWords : int {
    Kept, // what was said stays
    FindingDrive,
    WaitingForDrive,
    LockFolderPassedOver,
    WaitingForHolder,
    AskingForDiskette,
    NotSwapped, // said again even when it says the same: after a Start that found the diskette still in
    Writing,
    WritingOnceBegun, // Writing's words once its figures came; until then what was said stays
    Verifying,
    Authorising,
    Cancelling,
    Result,
    Keepers, // the keeper's message; one that says nothing keeps what was said
};

namespace session_transitions {

using Stage = WriteSession::Stage;

// A set of stages that a row leaves from.
class Stages {
public:
    constexpr Stages(std::initializer_list<Stage> stages)
    {
        for (const Stage stage : stages)
            bits_ |= bitOf(stage);
    }
    constexpr bool contains(Stage stage) const { return (bits_ & bitOf(stage)) != 0; }
    constexpr Stages operator+(Stages other) const { return Stages(bits_ | other.bits_); }

private:
    explicit constexpr Stages(std::uint32_t bits) : bits_(bits) {}
    static constexpr std::uint32_t bitOf(Stage stage) { return std::uint32_t(1) << unsigned(stage); }
    std::uint32_t bits_ = 0;
};

// Where a row leads: to a stage, nowhere else (the stage stays), or to the
// stage that a keeper's session reports (its own runs this same table).
struct Target {
    enum class Kind {
        To,
        Stays,
        KeepersStage,
    };
    Kind kind;
    Stage stage;
};
constexpr Target to(Stage stage)
{
    return {Target::Kind::To, stage};
}
inline constexpr Target stays{Target::Kind::Stays, Stage::NotStarted};
inline constexpr Target keepersStage{Target::Kind::KeepersStage, Stage::NotStarted};

struct Transition {
    Stages from;
    SessionEvent event;
    Target to;
    SessionWords words;
};

// Before a drive is locked or waited for.
inline constexpr Stages preparing{Stage::NotStarted, Stage::FindingDrive, Stage::WaitingForDrive};
// Before a job writes; Cancel ends these at once.
inline constexpr Stages beforeWriting = preparing + Stages{Stage::Waiting, Stage::Asking, Stage::NotSwapped};
// While a job opens, writes or verifies; Cancel there stops it after the current chunk.
inline constexpr Stages writing{Stage::Writing, Stage::Authorising};
inline constexpr Stages unfinished = beforeWriting + writing;

using E = SessionEvent;
using W = SessionWords;

// clang-format off
inline constexpr std::array table = {
    //         from                  event                    to                          what is said
    Transition{{Stage::NotStarted},  E::AskForDrives,         to(Stage::FindingDrive),    W::FindingDrive},
    Transition{{Stage::FindingDrive},E::DriveMayAppear,       to(Stage::WaitingForDrive), W::WaitingForDrive},
    Transition{preparing,            E::LockFolderPassedOver, stays,                      W::LockFolderPassedOver},
    Transition{preparing,            E::DriveHeld,            to(Stage::Waiting),         W::WaitingForHolder},
    Transition{{Stage::Waiting},     E::DriveHeld,            stays,                      W::WaitingForHolder},
    Transition{{Stage::Waiting},     E::DriveFreed,           to(Stage::Asking),          W::AskingForDiskette},
    // Until the writing has begun, what the stage before said stays: a
    // refusal or the question of NotSwapped never follows a "Writing".
    Transition{beforeWriting,        E::WritingOpens,         to(Stage::Writing),         W::Kept},
    Transition{{Stage::Writing},     E::WritingBegins,        stays,                      W::Writing},
    Transition{{Stage::Writing},     E::VerifyingBegins,      stays,                      W::Verifying},
    Transition{{Stage::Writing},     E::MoreFigures,          stays,                      W::Kept},
    Transition{{Stage::Writing},     E::Noticed,              stays,                      W::WritingOnceBegun},
    Transition{{Stage::Authorising}, E::Noticed,              stays,                      W::Kept},
    Transition{{Stage::Writing},     E::AuthorisingBegins,    to(Stage::Authorising),     W::Authorising},
    Transition{{Stage::Authorising}, E::AuthorisingEnds,      to(Stage::Writing),         W::WritingOnceBegun},
    Transition{writing,              E::StillHeld,            to(Stage::NotSwapped),      W::NotSwapped},
    Transition{beforeWriting,        E::Cancel,               to(Stage::Finished),        W::Result},
    Transition{writing,              E::Cancel,               stays,                      W::Cancelling},
    Transition{unfinished,           E::Ended,                to(Stage::Finished),        W::Result},
    Transition{unfinished,           E::KeeperShows,          keepersStage,               W::Keepers},
    Transition{writing,              E::KeeperFigures,        stays,                      W::Kept},
};
// clang-format on

// The row for `event` in `stage`, or none.
constexpr const Transition* find(Stage stage, SessionEvent event)
{
    for (const Transition& row : table) {
        if (row.event == event && row.from.contains(stage))
            return &row;
    }
    return nullptr;
}

} // namespace session_transitions
