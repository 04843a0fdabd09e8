#pragma once

#include "diskwriter/session/writer_environment.h"

#include <QByteArray>

#include <chrono>

// The writer that may stay on as its drive's keeper (drive_keeper.h) must
// be the very process that polkit asked for, while whoever started it
// (a script, the companion) wants its exit status when the run
// ends. So the writer splits in two before anything else starts: the
// process that was started only waits for the status of the run and ends
// with it, passing on the signals meant for the writer; the other does
// the run, reports its status, and then either ends or, without its
// window and its standard streams, serves as the drive's keeper.

// The longest a writer stays as its drive's keeper after its run.
inline constexpr int longestKeeperSeconds = 3600;

// How long a writer stays as its drive's keeper after its run, at most:
// DISKWRITER_OPENER_SECONDS, a decimal number of seconds (larger ones count
// as longestKeeperSeconds), by default polkit's own keeping of an answer
// (five minutes); 0 never stays, nor hands a diskette to a keeper. A value
// that is no such number leaves the default. The keeper ends earlier when
// polkit forgets its answer.
std::chrono::milliseconds keeperLifetime();
// The same, from the variable's value (null: not set).
std::chrono::milliseconds keeperLifetimeOf(const QByteArray& value);

// Splits the writer. Returns in the process that does the run, with the
// pipe its status goes to; -1 when it was not split (no lifetime, or the
// fork failed), and the run is the process's own. The first process never
// returns.
int splitForKeeper();

// Ends the run with `exitCode`: tells the waiting process, and, where the
// run left an authorised drive in the environment's handoff, keeps it for
// `lifetime`, writing later writers' diskettes in an event loop of its own
// (drive_keeper.h).
void endRunAndServe(int statusPipe, int exitCode, const WriterEnvironment& environment,
                    std::chrono::milliseconds lifetime);
