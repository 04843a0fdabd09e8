#pragma once

#include "state/start_place.h"

#include <QByteArray>

#include <chrono>

// How long start-up waits for the mounted file systems to show their root
// folders before it gives up on those that have not and starts anyway.
inline constexpr std::chrono::milliseconds MountAnswerLimit{2000};

// Chooses the folder the program runs in, moves there, and returns what the
// main window tells the user about it (see state/start_place.h).
//
// - A folder named on the command line (`namedFolder`, native bytes, empty
//   for none) is the CD: a copy of the CD on a stick, a CD mounted where
//   the program does not look. Naming the settings file in it names the
//   folder as well.
// - Otherwise the settings file is the one in the current directory, and a
//   program started where there is one stays there.
// - Started where there is none (from the desktop's menu, in the home
//   folder), the program moves to the mounted installation CD when exactly
//   one is found (see cd/installation_cd.h), so that it runs as if started
//   from the CD's root and the CD's relative paths work. Start-up waits at
//   most `answerLimit` for the mounts to show their root folders; when one
//   has not, the program stays where it was started and says which one did
//   not answer.
StartPlace enterStartFolder(const QByteArray& namedFolder, std::chrono::milliseconds answerLimit = MountAnswerLimit);
