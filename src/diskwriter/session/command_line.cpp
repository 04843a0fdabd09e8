#include "diskwriter/session/command_line.h"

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
            result.error = usageText();
            return result;
        } else {
            result.error = QStringLiteral("Unknown option \"%1\".\n\n%2").arg(argumentToDisplay(argument), usageText());
            return result;
        }
    }

    const QByteArrayList positional = arguments.mid(next);
    if (positional.isEmpty()) {
        result.error = QStringLiteral("No image file and no drive were given.\n\n%1").arg(usageText());
        return result;
    }
    const QByteArray& last = positional.last();
    const char drive = driveLetterOf(last);
    if (drive == 0) {
        if (positional.size() == 1) {
            result.error = QStringLiteral("No drive was given after the image file \"%1\".\n\n%2")
                               .arg(argumentToDisplay(last), usageText());
        } else {
            result.error = QStringLiteral("\"%1\" is not a drive: the writer writes to drive A: or B:.\n\n%2")
                               .arg(argumentToDisplay(last), usageText());
        }
        return result;
    }
    result.image = positional.mid(0, positional.size() - 1).join(' ');
    // An empty argument ("" from a script) is no image name either.
    if (result.image.trimmed().isEmpty()) {
        result.image.clear();
        result.error = QStringLiteral("No image file was given for drive %1 (the image name is empty).\n\n%2")
                           .arg(driveName(drive), usageText());
        return result;
    }
    result.drive = drive;
    return result;
}

QString usageText()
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
