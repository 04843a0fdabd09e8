/*
 * Scans characters for the program up to the first unquoted blank and leaves the remainder to Qt's
 * splitter.
 */
#include "platform/command_line_parts.h"

#include <QProcess>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

CommandLineParts splitCommandLine(const QString& line)
{
    CommandLineParts result;
    qsizetype i = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (isBlank(c) && !quoted)
            break;
        else
            result.program.append(c);
    }
    // With an unclosed quote, i has reached the end of the line and no arguments remain.
    result.arguments = QProcess::splitCommand(QStringView(line).mid(i));
    return result;
}
