#pragma once

#include "diskwriter/messages/drive_messages.h"
#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// The writer's command line:
// `diskwriter [--close-when-done] [--overwrite] [--no-window] IMAGE DRIVE`,
// where DRIVE is "A:" or "B:" (either case, the colon optional).
//
// The companion builds this line as one string and the image name comes
// from the CD's settings, so a name with spaces may arrive split into
// several arguments: every argument between the options and the drive is
// part of the image name, joined again with one space.
//
// `--close-when-done` closes the window as soon as the run ends, whatever
// its result; it is meant for scripts, and the companion never passes it
// (DISKWRITER_CLOSE_WHEN_DONE=1 in the companion's environment does the
// same for the writers it starts). `--overwrite` writes over the diskette that a writer just
// wrote for another image to the same drive, where the writer would
// otherwise ask for it to be swapped, or refuse without anyone to ask
// (see drive_record.h). `--no-window` writes in the terminal, with the
// progress on standard error, even where a display could show the window
// (without a display the writer does that anyway). Options are read only
// before the image name, and "--" ends
// them, so an image may have any name.
struct CommandLine {
    QByteArray image; // as given: bytes, maybe with backslashes (see argument_text.h)
    char drive = 0;   // 'A' or 'B'
    bool closeWhenDone = false;
    bool overwrite = false;
    bool noWindow = false;
    // --help: the usage is all the writer shows (command_messages::usage());
    // it is no error.
    bool helpRequested = false;
    std::optional<Refusal> refusal; // why the command line cannot be used

    bool ok() const { return !refusal; }
};

// `arguments` are the program's arguments without the program name.
CommandLine parseCommandLine(const QByteArrayList& arguments);
