/*
 * Gathers the records that test writers leave behind and turns them back into WriterRun values.
 * The constructor publishes a temporary folder in the environment, processes started afterwards
 * inherit it and put their records there, and runs() reads the folder anew on each call.
 * runsBeforeBarrier() starts one more writer with a known argument and polls runs() until that
 * record turns up.
 */
#include "writer_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {
constexpr const char* RecordsVariable = "ORVWIN_TEST_WRITER_RECORDS";
constexpr int WaitMs = 30000;
} // namespace

WriterRecords::WriterRecords()
{
    qputenv(RecordsVariable, QFile::encodeName(dir_.path()));
}

WriterRecords::~WriterRecords()
{
    // The variable belongs to the whole process, so the end of one object clears it for any other
    // still alive.
    qunsetenv(RecordsVariable);
}

QList<WriterRun> WriterRecords::runs() const
{
    QList<WriterRun> result;
    const QDir dir(dir_.path());
    for (const QString& name : dir.entryList({QStringLiteral("*.record")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "/w\0p\0a\0" splits into "/w", "p", "a" and an empty tail; even an empty file gives one
        // item, so removeLast() has something to remove.
        QByteArrayList items = file.readAll().split('\0');
        items.removeLast(); // after the last NUL
        if (items.size() < 2)
            continue;
        WriterRun run;
        run.workingDirectory = items.takeFirst();
        run.program = items.takeFirst();
        run.arguments = items;
        result.append(run);
    }
    // File names are random, so folder order says nothing about start order; sorting by arguments
    // gives tests a fixed order to compare.
    std::sort(result.begin(), result.end(),
              [](const WriterRun& a, const WriterRun& b) { return a.arguments < b.arguments; });
    return result;
}

bool WriterRecords::runsBeforeBarrier(QList<WriterRun>& before) const
{
    const QByteArrayList barrier{"barrier"};
    if (!QProcess::startDetached(testWriterPath(), {QStringLiteral("barrier")}))
        return false;
    const auto hasBarrier = [&] {
        const QList<WriterRun> all = runs();
        return std::any_of(all.begin(), all.end(), [&](const WriterRun& run) { return run.arguments == barrier; });
    };
    if (!QTest::qWaitFor(hasBarrier, WaitMs))
        return false;
    // The caller's list is touched only once the barrier has been seen; on failure it keeps its
    // old content.
    before.clear();
    for (const WriterRun& run : runs())
        if (run.arguments != barrier)
            before.append(run);
    return true;
}

QString testWriterPath()
{
    return QStringLiteral(ORVWIN_TEST_WRITER);
}

void installTestWriter(const QString& path, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(path);
    if (!QFile::copy(testWriterPath(), path))
        qFatal("cannot copy the test writer to %s", qPrintable(path));
    // This replaces the permissions that came with the copy, so a file without ExeOwner really
    // cannot be started by its owner.
    QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    QFile::setPermissions(path, permissions);
}

QByteArray canonicalPath(const QString& path)
{
    // Gives an empty array when the path does not exist, so call it after the file or folder is
    // made.
    return QFile::encodeName(QFileInfo(path).canonicalFilePath());
}
