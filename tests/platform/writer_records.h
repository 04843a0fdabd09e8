#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// How the test writer was started once: as it saw it, in bytes.
struct WriterRun {
    QByteArray workingDirectory;
    QByteArray program; // argv[0]
    QByteArrayList arguments;
};

// The records of the test writer (test_writer.cpp) while
// this lives: a fresh folder, named to the writers that this process starts
// through the environment.
class WriterRecords {
public:
    WriterRecords();
    ~WriterRecords();
    WriterRecords(const WriterRecords&) = delete;
    WriterRecords& operator=(const WriterRecords&) = delete;

    // The runs recorded so far, ordered by their arguments.
    QList<WriterRun> runs() const;

    // Starts the test writer once more, directly, with the one argument
    // "barrier", waits for its record and gives the other runs. A start
    // returns only once its program runs, so a writer started before the
    // barrier was running before the barrier was even started: a run that
    // should not have happened shows up here.
    bool runsBeforeBarrier(QList<WriterRun>& runs) const;

private:
    QTemporaryDir dir_;
};

// The test writer as built.
QString testWriterPath();

// Puts a copy of the test writer at `path` (folders made on the way), with
// or without leave to run it.
void installTestWriter(const QString& path, bool executable = true);

// A path as the file system has it, for comparing with what the writer saw.
QByteArray canonicalPath(const QString& path);
