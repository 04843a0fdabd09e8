/*
 * Builds the sentences that the command line, the terminal and the window show; nothing here
 * prints or keeps state. The command-line refusals pass through one helper, so each carries the
 * UsageError outcome and ends with the usage text. The other functions return bare text, and a
 * caller that wants the "diskwriter: " prefix on a terminal message adds it through line().
 */
#include "diskwriter/messages/front_end_messages.h"

#include "diskwriter/messages/drive_messages.h"

namespace {

// Puts an empty line between the sentence and the usage. The user's argument is already filled in
// by then, so the usage text is not searched for place markers.
Refusal usageError(const QString& sentence)
{
    return {Outcome::UsageError, sentence + QStringLiteral("\n\n") + command_messages::usage()};
}

} // namespace

namespace command_messages {

QString usage()
{
    return QStringLiteral("Usage: diskwriter [--close-when-done] [--overwrite] [--no-window] IMAGE DRIVE\n"
                          "Writes the diskette image IMAGE to DRIVE (A: or B:) and verifies it, in a window, or "
                          "in the terminal with --no-window or where there is no display; Ctrl-C cancels. "
                          "The drives are mapped in diskwriter.ini in the current folder "
                          "(section DRIVES, keys A and B); without it, A: is /dev/fd0, B: is "
                          "/dev/fd1, or else the one USB floppy drive. "
                          "--close-when-done closes the window when the run ends. "
                          "A drive that still holds the diskette just written for another image "
                          "is not written without --overwrite where nobody is asked.");
}

Refusal unknownOption(const QString& argument)
{
    return usageError(QStringLiteral("Unknown option \"%1\".").arg(argument));
}

Refusal nothingGiven()
{
    return usageError(QStringLiteral("No image file and no drive were given."));
}

Refusal noDriveAfter(const QString& image)
{
    return usageError(QStringLiteral("No drive was given after the image file \"%1\".").arg(image));
}

Refusal notADrive(const QString& argument)
{
    return usageError(QStringLiteral("\"%1\" is not a drive: the writer writes to drive A: or B:.").arg(argument));
}

Refusal emptyImageName(char drive)
{
    return usageError(
        QStringLiteral("No image file was given for drive %1 (the image name is empty).").arg(driveName(drive)));
}

} // namespace command_messages

namespace caption_messages {

QString start()
{
    return QStringLiteral("&Start");
}

QString writeAnyway()
{
    return QStringLiteral("&Write anyway");
}

QString cancel()
{
    return QStringLiteral("Cancel");
}

} // namespace caption_messages

namespace terminal_messages {

QString line(const QString& message)
{
    return QStringLiteral("diskwriter: ") + message;
}

QString pressCtrlCToCancel()
{
    return QStringLiteral("Press Ctrl-C to cancel.");
}

QString nobodyToAnswer()
{
    return QStringLiteral("No one can answer here: standard input is not a terminal. Cancelling.");
}

QString askFor(const QStringList& captions)
{
    // One answer needs no number, since Enter alone gives it.
    if (captions.size() == 1)
        return QStringLiteral("Press Enter for %1, Ctrl-C for Cancel.").arg(captions.first());
    QStringList numbered;
    // Numbers start at 1 for the reader: the captions Start and Write anyway become "1 for Start,
    // 2 for Write anyway".
    for (qsizetype i = 0; i < captions.size(); ++i)
        numbered.append(QStringLiteral("%1 for %2").arg(i + 1).arg(captions.at(i)));
    // Both texts go in with one arg() call, so a "%2" inside a caption is not taken for a marker.
    // For an empty list value(0) gives an empty string, where first() must not be called.
    return QStringLiteral("Type %1 and press Enter (Enter alone: %2); Ctrl-C for Cancel.")
        .arg(numbered.join(QStringLiteral(", ")), captions.value(0));
}

QString stillCancelling()
{
    return QStringLiteral("Still cancelling: the writer stops after the part it is writing, and frees the drive.");
}

QString progressLine(WritePhase phase, const QString& imageName, const QString& driveName, qint64 done, qint64 total)
{
    // Integer division rounds down: 540 of 1440 KB is 37.5 and shows as 37, and with a positive
    // total 100 appears only once done reaches it. A total of zero counts as complete, which also
    // avoids dividing by zero.
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    const QString figures = QStringLiteral("%1% (%2 of %3 KB)").arg(percent).arg(done / 1024).arg(total / 1024);
    // Names and figures are filled in by one arg() call; with chained calls a "%2" in an image
    // name would be taken for the next marker.
    if (phase == WritePhase::Verifying)
        return QStringLiteral("Verifying %1 on drive %2 %3").arg(imageName, driveName, figures);
    return QStringLiteral("Writing %1 to drive %2 %3").arg(imageName, driveName, figures);
}

} // namespace terminal_messages

namespace window_messages {

QString title(const QString& imageName, const QString& driveName)
{
    return QStringLiteral("Orvanta - Write diskette %1 to drive %2").arg(imageName, driveName);
}

QString titleWithoutRun()
{
    return QStringLiteral("Orvanta - Diskette writer");
}

QString closeCaption()
{
    return QStringLiteral("&Close");
}

QString progressName()
{
    return QStringLiteral("Progress");
}

QString progressFormat(WritePhase phase)
{
    return phase == WritePhase::Verifying ? QStringLiteral("Verifying: %p%") : QStringLiteral("Writing: %p%");
}

QString verifiedFormat()
{
    return QStringLiteral("Verified");
}

} // namespace window_messages
