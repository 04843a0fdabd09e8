/*
 * Builds the write dialog's failure text from a fixed first sentence and one reason chosen by the
 * start's outcome.
 */
#include "ui/diskettes/writer_failure_message.h"

#include "cd/ansi_text.h"

QByteArray writerFailureMessage(const QByteArray& writer, const ProgramStart& start)
{
    // The second carriage return leaves a blank line before the reason.
    QByteArray text = "The diskette was not written.\r\r";
    const QByteArray named = "The diskette writer program \"" + writer + "\"";
    switch (start.outcome) {
    case ProgramStart::Outcome::NoProgram:
        text += "No diskette writer program is set: DISKWRITER in the section [DISKETTES] of orvwin.ini names "
                "none.";
        break;
    case ProgramStart::Outcome::NotFound:
        text += named + " was not found.";
        break;
    case ProgramStart::Outcome::NotExecutable:
        text += named + " is not a program that can be run.";
        break;
    case ProgramStart::Outcome::Refused:
        // The system's message is converted to match the Windows-1252 text around it.
        text += named + " could not be started: " + displayToAnsi(start.systemMessage);
        break;
    case ProgramStart::Outcome::Untrusted:
        // The message here is a clause, such as "the folder ... may be written to by every user",
        // so the full stop is added.
        text += named + " was not run, as it does not lie where only you and root can change it: "
                + displayToAnsi(start.systemMessage) + ".";
        break;
    // Adds no reason; the dialog asks only after a failed start.
    case ProgramStart::Outcome::Started:
        break;
    }
    return text;
}
