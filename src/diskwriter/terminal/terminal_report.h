#pragma once

#include "diskwriter/engine/diskette_writer.h"

#include <QString>

#include <cstdio>
#include <optional>

// The writer's run as a terminal shows it: the messages as lines of their
// own, and the progress as one line that is rewritten in place where the
// stream is a terminal, from its first figure past 0%. Where it is not (a
// pipe, a file, a log), carriage
// returns would garble it: the progress then comes as a plain line at the
// start of each phase and at each tenth of it. The texts given are shown
// with their control characters made visible (cd/terminal_text.h): the
// image's name, a drive's path and a disk service's words come from
// outside.
class TerminalReport {
public:
    // `inPlace`: whether `progressStream` is a terminal.
    TerminalReport(FILE* progressStream, bool inPlace);

    void progress(WritePhase phase, const QString& line, int percent);
    // A message to `stream` (the progress stream, or standard output), on a
    // line of its own after the progress line.
    void message(FILE* stream, const QString& text);

private:
    void endProgressLine();
    int columns() const;

    FILE* stream_;
    bool inPlace_;
    QString shown_;     // the progress line on the screen, when one is open
    bool open_ = false; // the cursor stands at the end of the progress line
    std::optional<WritePhase> phase_;
    int tenth_ = -1;
};
