// The folder start-up chooses when one is named on the command line or the
// current directory holds the settings file, and what the main window then
// tells the user about it. (The search among real mounts runs as root in
// start_folder_mounts.sh.)
#include "app/start_folder.h"
#include "state/start_place.h"
#include "ui/main/section_texts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

QByteArray currentFolderBytes()
{
    char folder[4096];
    return ::getcwd(folder, sizeof folder) ? QByteArray(folder) : QByteArray();
}

// By its bytes: QFile would take the name for UTF-8.
bool makeFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "[TEXTS]\n", 8) == 8;
    return ::close(fd) == 0 && written;
}

} // namespace

class StartFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entersTheFolderNamedOrTheCurrentOne_data();
    void entersTheFolderNamedOrTheCurrentOne();

private:
    QByteArray startedIn_;
    std::unique_ptr<QTemporaryDir> box_;
    QByteArray root_;
};

void StartFolderTest::init()
{
    startedIn_ = currentFolderBytes();
    box_ = std::make_unique<QTemporaryDir>();
    QVERIFY(box_->isValid());
    root_ = QFile::encodeName(QDir(box_->path()).canonicalPath());
    // CD: a copy of the CD (settings in upper case); Empty: a folder
    // without settings; Started: where the program is started, with
    // settings of its own; "Disque\xe9t": a name that is not UTF-8.
    for (const QByteArray& folder :
         {QByteArray("CD"), QByteArray("Empty"), QByteArray("Started"), QByteArray("Disque\xe9t")})
        QVERIFY(::mkdir((root_ + '/' + folder).constData(), 0755) == 0);
    QVERIFY(makeFile(root_ + "/CD/ORVWIN.INI"));
    QVERIFY(makeFile(root_ + "/Started/orvwin.ini"));
    QVERIFY(makeFile(root_ + "/Disque\xe9t/orvwin.ini"));
    QVERIFY(::chdir((root_ + "/Started").constData()) == 0);
}

void StartFolderTest::cleanup()
{
    QVERIFY(::chdir(startedIn_.constData()) == 0);
    // QTemporaryDir cannot remove a name that is not UTF-8.
    ::unlink((root_ + "/Disque\xe9t/orvwin.ini").constData());
    ::rmdir((root_ + "/Disque\xe9t").constData());
    box_.reset();
    startPlace() = StartPlace();
}

void StartFolderTest::entersTheFolderNamedOrTheCurrentOne_data()
{
    QTest::addColumn<QByteArray>("named");    // below the scratch folder; empty: none named
    QTest::addColumn<QByteArray>("entered");  // below the scratch folder
    QTest::addColumn<QByteArray>("cdFolder"); // below the scratch folder; empty: none
    QTest::addColumn<QByteArray>("problem");  // a part of what the user is told; empty: nothing

    QTest::newRow("nothing named: the current folder with settings stays")
        << QByteArray() << QByteArray("/Started") << QByteArray("/Started") << QByteArray();
    QTest::newRow("a folder named wins over the current one")
        << QByteArray("/CD") << QByteArray("/CD") << QByteArray("/CD") << QByteArray();
    QTest::newRow("the settings file named: its folder")
        << QByteArray("/CD/ORVWIN.INI") << QByteArray("/CD") << QByteArray("/CD") << QByteArray();
    QTest::newRow("a name that is not UTF-8, kept byte for byte")
        << QByteArray("/Disque\xe9t") << QByteArray("/Disque\xe9t") << QByteArray("/Disque\xe9t") << QByteArray();
    QTest::newRow("a folder without settings is entered, and said to be one")
        << QByteArray("/Empty") << QByteArray("/Empty") << QByteArray("/Empty")
        << QByteArray("/Empty holds no orvwin.ini");
    QTest::newRow("a folder that is not there: started where it was")
        << QByteArray("/Gone") << QByteArray("/Started") << QByteArray() << QByteArray("/Gone cannot be opened (");
}

void StartFolderTest::entersTheFolderNamedOrTheCurrentOne()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, entered);
    QFETCH(QByteArray, cdFolder);
    QFETCH(QByteArray, problem);

    // A relative name is taken from where the program is started.
    const QByteArray argument = named.isEmpty() ? QByteArray() : "../" + named.mid(1);
    startPlace() = enterStartFolder(argument);
    QCOMPARE(currentFolderBytes(), root_ + entered);
    QCOMPARE(startPlace().cdFolder, cdFolder.isEmpty() ? QByteArray() : root_ + cdFolder);
    if (problem.isEmpty()) {
        QCOMPARE(startPlace().problem, QByteArray());
        QCOMPARE(sectionTexts::welcomeStatus(), QByteArray("  ") + sectionTexts::Tagline);
    } else {
        QVERIFY2(startPlace().problem.contains(problem), startPlace().problem.constData());
        // The first thing the user sees: the status line at Welcome.
        QVERIFY(sectionTexts::welcomeStatus().contains(problem));
    }

    // The CD contents section names the folder the program took for the CD,
    // as Windows-1252 text (what that cannot hold as '?').
    const QByteArray contents = sectionTexts::contentsText();
    if (cdFolder.isEmpty()) {
        QVERIFY(contents.endsWith("\rNo installation CD was found.\r"));
    } else {
        QByteArray shown = root_ + cdFolder;
        shown.replace('\xe9', '?');
        QVERIFY2(contents.endsWith("\rThis CD is the folder " + shown + '\r'), contents.constData());
    }
}

QTEST_GUILESS_MAIN(StartFolderTest)
#include "start_folder_test.moc"
