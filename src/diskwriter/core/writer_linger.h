#pragma once

#include "diskwriter/drive_opener.h"
#include "diskwriter/drive_service.h"

#include <chrono>

// The writer that may stay on as its drive's opener (drive_opener.h) must
// be the very process that polkit asked for, while whoever started it
// (a script, a test, the companion) wants its exit status when the run
// ends. So the writer splits in two before anything else starts: the
// process that was started only waits for the status of the run and ends
// with it, passing on the signals meant for the writer; the other does
// the run, reports its status, and then either ends or, without its
// window and its standard streams, serves as the drive's opener.

// How long a writer stays as its drive's opener after its run:
// DISKWRITER_OPENER_SECONDS, by default polkit's own keeping of an answer
// (five minutes); 0 never stays.
std::chrono::milliseconds openerLifetime();

// Splits the writer. Returns in the process that does the run, with the
// pipe its status goes to; -1 when it was not split (no lifetime, or the
// fork failed), and the run is the process's own. The first process never
// returns.
int splitForOpener();

// Ends the run with `exitCode`: tells the waiting process, and, where the
// run left an authorised drive in `handoff`, serves it for `lifetime`,
// asking `service` again without letting it ask the user.
void endRunAndServe(int statusPipe, int exitCode, const OpenerHandoff& handoff, DriveService& service,
                    std::chrono::milliseconds lifetime);
