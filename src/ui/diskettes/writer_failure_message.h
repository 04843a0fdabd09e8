#pragma once

#include "platform/start_program.h"

#include <QByteArray>

// What the write dialog tells the user when the writer program could not
// be started: that the diskette was not written, which writer (the
// DISKWRITER value as the settings file has it) and why. Windows-1252
// text; a carriage return starts a new line.
QByteArray writerFailureMessage(const QByteArray& writer, const ProgramStart& start);
