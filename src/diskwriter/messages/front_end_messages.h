#pragma once

#include "diskwriter/terms/write_outcome.h"
#include "diskwriter/terms/write_request.h"

#include <QString>
#include <QStringList>

// What the writer's front ends say around a run: the command line's usage
// and its errors, the captions of the answers a run offers, the lines the
// terminal adds, and the window's title and progress bar.

namespace command_messages {

// One paragraph on how to call the writer, for --help and usage errors.
QString usage();

// The command line cannot be used; each refusal ends with the usage.
// Arguments come as the user reads them (see argument_text.h).
Refusal unknownOption(const QString& argument);
Refusal nothingGiven();
Refusal noDriveAfter(const QString& image);
Refusal notADrive(const QString& argument);
Refusal emptyImageName(char drive);

} // namespace command_messages

// The answers a run offers, as buttons show them ('&' marks the key).
namespace caption_messages {

QString start();
QString writeAnyway();
QString cancel();

} // namespace caption_messages

namespace terminal_messages {

// A message as the writer prints it to a terminal: "diskwriter: " first,
// so that it reads as the writer's among other programs' lines.
QString line(const QString& message);

// While a run waits, for how to stop it.
QString pressCtrlCToCancel();
// Asked for an answer with nobody at the terminal.
QString nobodyToAnswer();
// The question for `captions` (plain, without '&'): Enter gives the first.
QString askFor(const QStringList& captions);
// Ctrl-C during a write, which stops only after the part under way.
QString stillCancelling();

// "Writing DISK0.DSK to drive A: 37% (540 of 1440 KB)", or "Verifying
// DISK0.DSK on drive A: ...": `done` of `total` bytes of this phase.
QString progressLine(WritePhase phase, const QString& imageName, const QString& driveName, qint64 done, qint64 total);

} // namespace terminal_messages

namespace window_messages {

// "Orvanta - Write diskette DISK0.DSK to drive A:".
QString title(const QString& imageName, const QString& driveName);
// The title when the command line names no image or drive.
QString titleWithoutRun();
QString closeCaption();
// The progress bar as a screen reader names it.
QString progressName();
// The bar's text: "Writing: 40%" (with Qt's %p for the figure), and
// "Verified" at the end.
QString progressFormat(WritePhase phase);
QString verifiedFormat();

} // namespace window_messages
