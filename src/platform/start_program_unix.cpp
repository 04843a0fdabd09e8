#include "platform/start_program.h"

#include "cd/ansi_text.h"
#include "cd/cd_path.h"
#include "platform/command_line_parts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

struct Located {
    ProgramStart::Outcome outcome = ProgramStart::Outcome::NotFound;
    QString path; // absolute, when found and runnable
};

// What a native path found for the program amounts to.
Located examine(const QByteArray& nativePath)
{
    const QFileInfo info(QDir::current().absoluteFilePath(QFile::decodeName(nativePath)));
    if (!info.exists())
        return {ProgramStart::Outcome::NotFound, {}};
    if (!info.isFile() || !info.isExecutable())
        return {ProgramStart::Outcome::NotExecutable, {}};
    return {ProgramStart::Outcome::Started, info.absoluteFilePath()};
}

Located locate(const QString& program)
{
    // The CD's names are Windows-1252 bytes; the path helper wants them so.
    const std::optional<QByteArray> here = resolveCdPath(displayToAnsi(program));
    const Located inPlace = here ? examine(*here) : Located{};
    const bool hasFolder = program.contains(u'/') || program.contains(u'\\');
    if (hasFolder || inPlace.outcome == ProgramStart::Outcome::Started)
        return inPlace;

    // A bare name that is not a program here may still be one on the PATH.
    const QString onPath = QStandardPaths::findExecutable(program);
    if (!onPath.isEmpty())
        return {ProgramStart::Outcome::Started, QFileInfo(onPath).absoluteFilePath()};
    return inPlace;
}

} // namespace

ProgramStart startProgram(const QByteArray& commandLine)
{
    const CommandLineParts parts = splitCommandLine(ansiToDisplay(commandLine));
    if (parts.program.isEmpty())
        return {ProgramStart::Outcome::NoProgram, {}};

    const Located program = locate(parts.program);
    if (program.outcome != ProgramStart::Outcome::Started)
        return {program.outcome, {}};

    // The program itself, by its absolute path: no shell, no second search.
    QProcess process;
    process.setProgram(program.path);
    process.setArguments(parts.arguments);
    process.setWorkingDirectory(QDir::currentPath());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return {ProgramStart::Outcome::Refused, process.errorString()};
    return {};
}
