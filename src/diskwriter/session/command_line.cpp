/*
 * Turns the argument list into a CommandLine in two steps: leading options first, then the rest,
 * whose last argument is the drive and whose earlier ones form the image name. The first problem
 * found sets a refusal and returns at once, so image and drive are filled in only for a usable
 * line.
 */
#include "diskwriter/session/command_line.h"

#include "diskwriter/messages/front_end_messages.h"
#include "diskwriter/session/argument_text.h"

namespace {

// 'A' or 'B' for "A:", "a:", "A" or "b"; 0 for anything else.
char driveLetterOf(const QByteArray& argument)
{
    QByteArray letter = argument;
    if (letter.endsWith(':'))
        letter.chop(1);
    if (letter.size() != 1)
        return 0;
    // Through uchar, so that a byte above 0x7F is not sign-extended into a huge code point.
    const char upper = char(QChar::toUpper(uchar(letter.at(0))));
    return upper == 'A' || upper == 'B' ? upper : 0;
}

} // namespace

CommandLine parseCommandLine(const QByteArrayList& arguments)
{
    CommandLine result;
    qsizetype next = 0;
    for (; next < arguments.size(); ++next) {
        const QByteArray& argument = arguments.at(next);
        if (argument == "--") {
            ++next;
            break;
        }
        if (!argument.startsWith("--") && argument != "-h")
            break;
        if (argument == "--close-when-done") {
            result.closeWhenDone = true;
        } else if (argument == "--overwrite") {
            result.overwrite = true;
        } else if (argument == "--no-window") {
            result.noWindow = true;
        } else if (argument == "--help" || argument == "-h") {
            result.helpRequested = true;
            // No refusal is set and the image and drive stay empty, so ok() is true here: a caller
            // has to check helpRequested first.
            return result;
        } else {
            result.refusal = command_messages::unknownOption(argumentToDisplay(argument));
            return result;
        }
    }

    const QByteArrayList positional = arguments.mid(next);
    if (positional.isEmpty()) {
        result.refusal = command_messages::nothingGiven();
        return result;
    }
    const QByteArray& last = positional.last();
    const char drive = driveLetterOf(last);
    if (drive == 0) {
        // A lone argument that is no drive is taken for the image; with several, the last one is
        // reported as the bad drive.
        result.refusal = positional.size() == 1 ? command_messages::noDriveAfter(argumentToDisplay(last))
                                                : command_messages::notADrive(argumentToDisplay(last));
        return result;
    }
    // "MY", "DISK.DSK", "A:" gives "MY DISK.DSK".
    result.image = positional.mid(0, positional.size() - 1).join(' ');
    // An empty argument ("" from a script) is no image name either.
    if (result.image.trimmed().isEmpty()) {
        result.image.clear();
        result.refusal = command_messages::emptyImageName(drive);
        return result;
    }
    result.drive = drive;
    return result;
}
