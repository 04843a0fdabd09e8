#include "platform/start_program.h"

#include "cd/ansi_text.h"
#include "cd/cd_path.h"
#include "cd/native_files.h"
#include "platform/command_line_parts.h"
#include "platform/trusted_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

struct Located {
    ProgramStart::Outcome outcome = ProgramStart::Outcome::NotFound;
    QString path;         // absolute, every link resolved, when found, runnable and trusted
    QString placeProblem; // when Untrusted: why
};

// What a native path found for the program amounts to.
Located examine(const QByteArray& nativePath)
{
    const QFileInfo info(QDir::current().absoluteFilePath(QFile::decodeName(nativePath)));
    if (!info.exists())
        return {ProgramStart::Outcome::NotFound, {}, {}};
    if (!info.isFile() || !info.isExecutable())
        return {ProgramStart::Outcome::NotExecutable, {}, {}};
    const PlaceCheck place = checkProgramPlace(QFile::encodeName(info.absoluteFilePath()));
    if (!place.trusted)
        return {ProgramStart::Outcome::Untrusted, {}, place.problem};
    return {ProgramStart::Outcome::Started, QFile::decodeName(place.resolvedPath), {}};
}

// The first program of that name in a folder of the PATH that runs and
// lies in a trusted place; else the first one that would have run but for
// its place, else nothing found.
Located onPath(const QString& program)
{
    Located untrusted;
    const QByteArrayList folders = qgetenv("PATH").split(':');
    for (const QByteArray& folder : folders) {
        // An empty entry is the current directory, which was looked in.
        if (folder.isEmpty())
            continue;
        const Located found = examine(joinedPath(folder, QFile::encodeName(program)));
        if (found.outcome == ProgramStart::Outcome::Started)
            return found;
        if (found.outcome == ProgramStart::Outcome::Untrusted && untrusted.outcome != found.outcome)
            untrusted = found;
    }
    return untrusted;
}

Located locate(const QString& program)
{
    // The CD's names are Windows-1252 bytes; the path helper wants them so.
    const std::optional<QByteArray> here = resolveCdPath(displayToAnsi(program));
    const Located inPlace = here ? examine(*here) : Located{};
    const bool hasFolder = program.contains(u'/') || program.contains(u'\\');
    if (hasFolder || inPlace.outcome == ProgramStart::Outcome::Started)
        return inPlace;

    // A bare name that is not a program here, or not one from a trusted
    // place, may still be one on the PATH: one that others could have put
    // in the current directory never wins over it.
    const Located fromPath = onPath(program);
    if (fromPath.outcome == ProgramStart::Outcome::Started)
        return fromPath;
    if (inPlace.outcome == ProgramStart::Outcome::Untrusted || fromPath.outcome != ProgramStart::Outcome::Untrusted)
        return inPlace;
    return fromPath;
}

} // namespace

ProgramStart startProgram(const QByteArray& commandLine)
{
    const CommandLineParts parts = splitCommandLine(ansiToDisplay(commandLine));
    if (parts.program.isEmpty())
        return {ProgramStart::Outcome::NoProgram, {}};

    const Located program = locate(parts.program);
    if (program.outcome != ProgramStart::Outcome::Started)
        return {program.outcome, program.placeProblem};

    // The program itself, by the path that was checked: no shell, no second
    // search, no link that could be turned elsewhere meanwhile.
    QProcess process;
    process.setProgram(program.path);
    process.setArguments(parts.arguments);
    process.setWorkingDirectory(QDir::currentPath());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return {ProgramStart::Outcome::Refused, process.errorString()};
    return {};
}
