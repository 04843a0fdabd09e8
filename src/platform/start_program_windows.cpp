#include "platform/start_program.h"

#include "cd/ansi_text.h"
#include "platform/command_line_parts.h"

#include <string>

#include <windows.h>

ProgramStart startProgram(const QByteArray& commandLine)
{
    const QString line = ansiToDisplay(commandLine);
    // A line that starts with a blank would have the system take its first
    // argument (the image file) for the program.
    if (splitCommandLine(line).program.isEmpty())
        return {ProgramStart::Outcome::NoProgram, {}};

    // The system finds the program and passes the whole line on, as the
    // CD's own platform does; the line is handed over as Unicode so that
    // the code page of this machine plays no part.
    std::wstring buffer = line.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = DWORD(sizeof startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return {ProgramStart::Outcome::NotFound, {}};
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
            return {ProgramStart::Outcome::NotExecutable, {}};
        default:
            return {ProgramStart::Outcome::Refused, qt_error_string(int(error))};
        }
    }
    // Nothing waits for the program: let go of it at once.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return {};
}
