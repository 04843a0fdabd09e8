#pragma once

#include <QByteArray>
#include <QString>

// Starts a program from a command line (Windows-1252 text: the program,
// then its arguments) in a normal, activated window, the way the desktop's
// own "run" does. Returns as soon as the program has started; never waits
// for it and never looks at its result.
//
// On Windows the whole line goes to the system, which finds the program
// and hands the line to it unchanged.
//
// Elsewhere the line is read as splitCommandLine() reads it and the
// program is started directly, detached, never through a shell, so no text
// on the line can run anything but the program it names. Its working
// directory is ours. A program named with a folder is found as a CD's path
// is (resolveCdPath: backslashes and any case); one named without a folder
// is looked for in the current directory first, as the CD's own platform
// does, then on the PATH. Only a program in a trusted place is run (see
// trusted_place.h): one that others than this user and root could have
// put there or changed is refused, and a bare name found so in the current
// directory or in a folder of the PATH is passed over for the next one
// found. The program runs by its path with every symbolic link resolved,
// the one that was checked. The arguments reach the program in the local
// encoding (UTF-8), as every program here reads its arguments: a CD name in
// Windows-1252 arrives as the text it stands for ("caf\xe9" as "café"). The
// diskette writer shows its image name so.
struct ProgramStart {
    enum class Outcome {
        Started,
        NoProgram,     // the line names no program (see splitCommandLine)
        NotFound,      // nothing of that name exists where it was looked for
        NotExecutable, // it exists but cannot be run: a folder, or no leave to run it
        Refused,       // the system would not start it; systemMessage says why
        Untrusted,     // others could have changed it; systemMessage says who and where
    };

    Outcome outcome = Outcome::Started;
    QString systemMessage;

    bool started() const { return outcome == Outcome::Started; }
};

ProgramStart startProgram(const QByteArray& commandLine);
