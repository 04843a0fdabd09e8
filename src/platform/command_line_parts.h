#pragma once

#include <QString>
#include <QStringList>

// A command line read the way the system's command-line reader takes it
// apart: first the program, up to the first blank outside double quotes
// (quotes group and are dropped, nothing else is special, so a backslash in
// a Windows path stays as it is); then the arguments, split by
// QProcess::splitCommand (blanks separate, double quotes group).
//
// The program is empty when the line is empty, starts with a blank or
// starts with an empty pair of quotes: such a line names no program, and
// its first argument must never be taken for one.
struct CommandLineParts {
    QString program;
    QStringList arguments;
};

CommandLineParts splitCommandLine(const QString& line);
