#pragma once

#include <QByteArray>

// Where start-up took the CD from, for the main window to tell the user:
// the program may have moved to a mounted CD, or to a folder named on its
// command line, and the user should see which. Start-up sets it once,
// before the main window loads; it stays for the whole run.
struct StartPlace {
    // The folder taken for the CD, native bytes; empty when none was (the
    // program then runs where it was started, without settings).
    QByteArray cdFolder;
    // What went wrong on the way, as a caption (Windows-1252): a mount that
    // did not answer, a named folder that cannot be entered. Empty when
    // nothing did.
    QByteArray problem;
};

StartPlace& startPlace();
