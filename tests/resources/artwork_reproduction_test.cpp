// The committed artwork in resources/ is exactly what orvwin-artgen draws.

#include "artwork_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Everything the generator writes; all of it is committed.
const QStringList generatedFiles = {
    QStringLiteral("diskette.bmp"),       QStringLiteral("welcome.bmp"),        QStringLiteral("orvwin.ico"),
    QStringLiteral("orvwin-icon-32.dib"), QStringLiteral("orvwin-icon-16.dib"), QStringLiteral("orvwin-16.png"),
    QStringLiteral("orvwin-32.png"),
};

QString generator()
{
    return QStringLiteral(ORVWIN_ARTGEN);
}

} // namespace

// Runs the generator once, in initTestCase, and lets the next tests inspect the files it left in
// out_. Qt Test calls initTestCase first and skips the other tests if it fails, so they can rely
// on a finished run. reportsUnwritableFolder starts a run of its own.
class ArtworkReproductionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesCommittedFile_data();
    void matchesCommittedFile();
    void writesNoOtherFile();
    void reportsUnwritableFolder();

private:
    QTemporaryDir out_;
};

void ArtworkReproductionTest::initTestCase()
{
    QVERIFY(out_.isValid());
    QProcess run;
    run.start(generator(), {out_.path()});
    // Also false if the program could not be started, in which case errorString() says why.
    QVERIFY2(run.waitForFinished(110000), qPrintable(run.errorString()));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    QCOMPARE(run.readAllStandardError(), QByteArray());
}

void ArtworkReproductionTest::matchesCommittedFile_data()
{
    // One row for each file, so a difference in one does not hide the state of the others.
    QTest::addColumn<QString>("name");
    for (const QString& name : generatedFiles)
        QTest::newRow(qPrintable(name)) << name;
}

void ArtworkReproductionTest::matchesCommittedFile()
{
    QFETCH(QString, name);
    QFile drawn(QDir(out_.path()).filePath(name));
    QVERIFY2(drawn.open(QIODevice::ReadOnly), qPrintable(drawn.fileName()));
    const QByteArray fresh = drawn.readAll();
    const QByteArray committed = readResourceFile(name);
    // readResourceFile gives an empty array for a file it cannot open; this reports that as
    // missing instead of as a difference at byte 0.
    QVERIFY2(!committed.isEmpty(), qPrintable(QStringLiteral("missing in resources/: ") + name));
    if (fresh != committed) {
        qsizetype at = 0;
        // Finds the first differing byte. If one file is the beginning of the other, it stops at
        // the shorter length: sizes 10 and 12 give 10.
        while (at < fresh.size() && at < committed.size() && fresh[at] == committed[at])
            ++at;
        QFAIL(qPrintable(QStringLiteral("%1 differs from the generator's output at byte %2 (sizes %3 and %4); "
                                        "redraw with: cmake --build build --target regenerate-artwork")
                             .arg(name)
                             .arg(at)
                             .arg(committed.size())
                             .arg(fresh.size())));
    }
}

void ArtworkReproductionTest::writesNoOtherFile()
{
    // Folders are listed too, so a stray subfolder also fails the comparison.
    QStringList written = QDir(out_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList expected = generatedFiles;
    // Both lists are sorted because generatedFiles is not in alphabetical order.
    written.sort();
    expected.sort();
    QCOMPARE(written, expected);
}

void ArtworkReproductionTest::reportsUnwritableFolder()
{
    // A folder that cannot exist: its parent is a plain file.
    QTemporaryDir scratch;
    QFile blocker(QDir(scratch.path()).filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QProcess run;
    // Asks for a folder below a plain file, which fails for every user; permission bits would not
    // stop a privileged one.
    run.start(generator(), {QDir(blocker.fileName()).filePath(QStringLiteral("art"))});
    QVERIFY(run.waitForFinished(110000));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    // The generator must report the failure itself, with exit code 1 and a message under its own
    // name, and not crash.
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(run.readAllStandardError().startsWith("orvwin-artgen: "));
}

QTEST_GUILESS_MAIN(ArtworkReproductionTest)
#include "artwork_reproduction_test.moc"
