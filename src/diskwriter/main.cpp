// diskwriter IMAGE DRIVE: writes a diskette image to drive A: or B: and
// verifies it, in a small window. The exit status tells the outcome (see
// write_outcome.h).

#include "diskwriter/command_line.h"
#include "diskwriter/udisks/udisks_drive_service.h"
#include "diskwriter/writer_environment.h"
#include "diskwriter/writer_window.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    // The arguments as bytes: the image name is a path in the CD's
    // encoding, not text of the local one. QApplication has taken out the
    // options that are its own.
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    CommandLine commandLine = parseCommandLine(arguments);
    // The same as --close-when-done, for a test that starts the writer
    // through the companion, which passes no options.
    if (qEnvironmentVariableIntValue("DISKWRITER_CLOSE_WHEN_DONE") != 0)
        commandLine.closeWhenDone = true;
    if (commandLine.helpRequested) {
        std::fprintf(stdout, "%s\n", commandLine.error.toLocal8Bit().constData());
        return 0;
    }

    WriterEnvironment environment;
    // udisks2 where it runs; without a system bus or without it, the
    // writer finds and opens drives by itself.
    environment.driveService = std::make_shared<UDisksDriveService>();
    WriterWindow window(commandLine, environment);
    QObject::connect(&window, &WriterWindow::finished, [](int exitCode, const QString& message) {
        std::fprintf(exitCode == 0 ? stdout : stderr, "diskwriter: %s\n", message.toLocal8Bit().constData());
        std::fflush(exitCode == 0 ? stdout : stderr);
    });
    // Announced for scripts and tests, which see no window.
    QObject::connect(&window, &WriterWindow::waitingForDrive, [](const QString& message) {
        std::fprintf(stderr, "diskwriter: %s\n", message.toLocal8Bit().constData());
        std::fflush(stderr);
    });
    window.show();
    window.start();
    application.exec();
    return window.exitCode();
}
