/*
 * Splits a command line in two steps: a scan takes the program up to the first unquoted blank,
 * then QProcess::splitCommand divides the rest into arguments.
 */
#include "app/command_line.h"

#include <QProcess>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

CommandLine splitCommandLine(const QString& line)
{
    CommandLine result;
    qsizetype i = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Quotes are dropped wherever they stand: "a b"c d gives the program a bc.
        if (c == u'"')
            quoted = !quoted;
        else if (isBlank(c) && !quoted)
            break;
        else
            result.program.append(c);
    }
    result.arguments = QProcess::splitCommand(QStringView(line).mid(i));
    return result;
}
