// The text viewer and the three readme commands of the Help menu.
#include "clicks.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/main/frm_main.h"
#include "ui/text_view/text_find_dialog.h"
#include "ui/text_view/text_view.h"
#include "ui/viewer/document_read.h"
#include "ui/viewer/frm_text.h"

#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The paths use backslashes and mixed case, while init() writes the same files under upper-case
// names. The readme commands therefore find them only if the lookup accepts both differences.
const QByteArray Settings = "[TEXTS]\r\n"
                            "READMEORV=docs\\readme.orv\r\n"
                            "READMETXT=Docs\\Second.txt\r\n"
                            "READMEADD=DOCS\\ADDENDUM.ADD\r\n";

// What the text box holds when a read fails. It is compared both as bytes and as the single shown
// line.
const QByteArray NotFound = "File not found !!";

TextView* textBox()
{
    return testing::widgetOf<TextView>("frmText", "txtText");
}

// Gives an empty list when there is no text box, so callers use value(0), which yields a null
// string instead of asserting. Text that ends in a line break adds one last empty line.
QStringList shownLines()
{
    QStringList lines;
    if (const TextView* box = textBox())
        for (qsizetype i = 0; i < box->lineCount(); ++i)
            lines.append(box->line(i));
    return lines;
}

// The viewer reads its document off the main thread: the events run
// until it shows the document or the failure.
bool documentShown()
{
    // Returns false if the read is still running after 20 seconds, so a hung read fails the test
    // instead of blocking it.
    return QTest::qWaitFor([] { return !frmText().isReading(); }, 20'000);
}

// Returns once the read has ended, so the caller can look at the text at once. A failed QVERIFY in
// here records the failure but leaves just this helper; the calling test runs on.
void choose(const char* menuItem)
{
    testing::chooseMenuItem("frmMain", menuItem);
    QVERIFY(documentShown());
}

// Opens the viewer on `path` as a readme command would.
void showDocument(const QByteArray& path)
{
    // The path and title travel through shared variables, so both are set before show(). The title
    // is the same for any path, which is why the failure test can expect one fixed caption.
    gsTextFile = path;
    gsTextTitle = "ReadME.Orv";
    frmText().show();
    QVERIFY(documentShown());
}

// Whether any descriptor of this process refers to `path`.
bool isOpen(const QString& path)
{
    // Each entry in /proc/self/fd is a symbolic link to what the descriptor has open, so the
    // absolute path is compared with the link targets. A socket descriptor links to a name like
    // socket:[123] and never matches, so a socket the test itself has bound does not count as
    // open.
    const QString target = QFileInfo(path).absoluteFilePath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

// Root reads every file whatever its permissions: drop the capabilities
// that allow it while a refused read is tested.
class WithoutReadOverride {
public:
    // Clears the two capabilities in the effective set and leaves the permitted set alone, which
    // is what lets the destructor raise them again. Capabilities belong to a thread: this changes
    // the calling thread, and threads it starts later inherit the reduced set, while threads
    // already running keep theirs.
    WithoutReadOverride()
    {
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Version 3 splits the capabilities over two 32-bit words. These two are numbers 1 and 2,
        // so both lie in the first word and the mask clears the bits worth 2 and 4.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutReadOverride() { syscall(SYS_capset, &header_, saved_); }
    // A copy would restore the saved set a second time, at the end of its own life.
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    // The 0 is the process id and stands for the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
};

} // namespace

class TextViewerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readmeCommands_data();
    void readmeCommands();
    void anotherDocumentShowsInTheOneViewer();
    void sameDocumentOnlyComesToTheFront();
    void closingAndChoosingAgainLoadsAfresh();
    void viewerOutlivesTheMainWindow();
    void viewerShowsTheMainWindow_data();
    void viewerShowsTheMainWindow();

    void showsBytesAsWindows1252_data();
    void showsBytesAsWindows1252();
    void showsAKernelFileWhole_data();
    void showsAKernelFileWhole();
    void aDocumentAtTheLimitIsShownOnce();
    void failuresShowFileNotFound_data();
    void failuresShowFileNotFound();

    void textBoxCoversTheClientArea_data();
    void textBoxCoversTheClientArea();
    void textBoxIsReadOnlyAndUnwrapped();
    void findsInTheDocument();

private:
    // Replaced in init() and released in cleanup(), so its files last as long as the windows of
    // one row.
    std::unique_ptr<testing::ScratchCd> cd_;
};

void TextViewerTest::init()
{
    clearSharedState();
    cd_ = std::make_unique<testing::ScratchCd>();
    cd_->write(QStringLiteral("orvwin.ini"), Settings);
    cd_->write(QStringLiteral("DOCS/README.ORV"), "The main readme.\r\n");
    // This file ends in a bare LF, the other two in CR LF, so the commands meet both kinds of line
    // end.
    cd_->write(QStringLiteral("DOCS/SECOND.TXT"), "The second readme.\n");
    cd_->write(QStringLiteral("DOCS/ADDENDUM.ADD"), "The addendum.\r\n");
}

void TextViewerTest::cleanup()
{
    // The windows go first, while the files they may be showing still exist.
    testing::closeAllWindows();
    cd_.reset();
}

void TextViewerTest::readmeCommands_data()
{
    QTest::addColumn<QByteArray>("menuItem");
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("firstLine");

    QTest::newRow("ReadME.Orv") << QByteArray("mnu_readmeorv") << QByteArray("Orvanta - ReadME.Orv")
                                << QByteArray("docs\\readme.orv") << QStringLiteral("The main readme.");
    // The setting names SECOND.TXT, and there is no README.TXT, so this row passes only if the
    // command takes the file name from the setting.
    QTest::newRow("ReadME.TXT shows what READMETXT names")
        << QByteArray("mnu_readmetxt") << QByteArray("Orvanta - ReadME.TXT") << QByteArray("Docs\\Second.txt")
        << QStringLiteral("The second readme.");
    QTest::newRow("ReadME.ADD") << QByteArray("mnu_readmeadd") << QByteArray("Orvanta - ReadME.ADD")
                                << QByteArray("DOCS\\ADDENDUM.ADD") << QStringLiteral("The addendum.");
}

void TextViewerTest::readmeCommands()
{
    QFETCH(QByteArray, menuItem);
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, file);
    QFETCH(QString, firstLine);

    frmMain().show();
    choose(menuItem.constData());

    QVERIFY(testing::windowOf("frmText"));
    QCOMPARE(frmText().caption(), caption);
    QCOMPARE(testing::windowOf("frmText")->windowTitle(), QString::fromLatin1(caption));
    // The shared variable keeps the path as the settings spell it, with its backslashes and case,
    // not the name found on disk.
    QCOMPARE(gsTextFile, file);
    QCOMPARE(shownLines().value(0), firstLine);
    // Modeless: the main window stays open and usable.
    QVERIFY(testing::windowOf("frmMain"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TextViewerTest::anotherDocumentShowsInTheOneViewer()
{
    frmMain().show();
    choose("mnu_readmetxt");
    QWidget* viewer = testing::windowOf("frmText");
    QVERIFY(viewer);
    // A place and size that differ from the first ones, so that a viewer opened anew or laid out
    // again would show up in the comparisons below.
    const QPoint placed = viewer->pos() + QPoint(40, 30);
    viewer->move(placed);
    viewer->resize(400, 300);
    QTRY_COMPARE(viewer->size(), QSize(400, 300));

    choose("mnu_readmeadd");

    QCOMPARE(testing::windowOf("frmText"), viewer);
    QCOMPARE(frmText().caption(), QByteArray("Orvanta - ReadME.ADD"));
    QCOMPARE(shownLines().value(0), QStringLiteral("The addendum."));
    QCOMPARE(viewer->pos(), placed);
    QCOMPARE(viewer->size(), QSize(400, 300));
    // Counts the visible viewer windows: each comparison adds 0 or 1. The equal pointer above
    // would not rule out a second window beside the first.
    int viewers = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        viewers += window->objectName() == QStringLiteral("frmText") && window->isVisible();
    QCOMPARE(viewers, 1);
}

void TextViewerTest::sameDocumentOnlyComesToTheFront()
{
    frmMain().show();
    choose("mnu_readmeorv");
    TextView* box = textBox();
    QVERIFY(box);
    // The selection and the changed file are two traces of a reload: reading again would bring in
    // the new text, and setting the text again would drop the selection.
    box->selectAll();
    cd_->write(QStringLiteral("DOCS/README.ORV"), "Changed on disk.\r\n");

    choose("mnu_readmeorv");

    QCOMPARE(textBox(), box);
    QCOMPARE(shownLines().value(0), QStringLiteral("The main readme."));
    QCOMPARE(box->selectedText(), QStringLiteral("The main readme.\r\n")); // untouched
}

void TextViewerTest::closingAndChoosingAgainLoadsAfresh()
{
    frmMain().show();
    choose("mnu_readmeorv");
    QVERIFY(testing::windowOf("frmText"));
    testing::windowOf("frmText")->close();
    // Closing the window has to unload the form. That is what makes the next command read the file
    // again instead of raising the viewer with its old text.
    QVERIFY(!frmText().isLoaded());
    cd_->write(QStringLiteral("DOCS/README.ORV"), "Changed on disk.\r\n");

    choose("mnu_readmeorv");
    QCOMPARE(shownLines().value(0), QStringLiteral("Changed on disk."));

    testing::windowOf("frmText")->close();
    choose("mnu_readmetxt");
    QCOMPARE(frmText().caption(), QByteArray("Orvanta - ReadME.TXT"));
    QCOMPARE(shownLines().value(0), QStringLiteral("The second readme."));
}

void TextViewerTest::viewerOutlivesTheMainWindow()
{
    frmMain().show();
    choose("mnu_readmeorv");
    QVERIFY(testing::windowOf("frmMain")->close());

    QVERIFY(!frmMain().isLoaded());
    QVERIFY(frmText().isLoaded());
    QVERIFY(testing::windowOf("frmText"));
}

void TextViewerTest::viewerShowsTheMainWindow_data()
{
    QTest::addColumn<bool>("mainWindowClosed");
    QTest::addColumn<bool>("fromTheMenu");
    QTest::newRow("closed, Ctrl+M builds it afresh") << true << false;
    QTest::newRow("closed, the context menu builds it afresh") << true << true;
    QTest::newRow("open, Ctrl+M brings it to the front") << false << false;
    QTest::newRow("open, the context menu brings it to the front") << false << true;
}

void TextViewerTest::viewerShowsTheMainWindow()
{
    QFETCH(bool, mainWindowClosed);
    QFETCH(bool, fromTheMenu);
    frmMain().show();
    choose("mnu_readmeorv");
    // A section other than the one a fresh main window opens on.
    frmMain().DoPlanning();
    const QPointer<QWidget> main = testing::windowOf("frmMain");
    QVERIFY(main);
    if (mainWindowClosed) {
        QVERIFY(main->close());
        QVERIFY(!frmMain().isLoaded());
    }
    QWidget* viewer = testing::windowOf("frmText");
    QVERIFY(viewer);
    viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(viewer));

    if (fromTheMenu) {
        // The entry is chosen from the box's context menu as a user would.
        QString listed;
        QKeySequence shortcut;
        QStringList spoken;
        QTimer::singleShot(0, viewer, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            if (QAccessibleInterface* read = QAccessible::queryAccessibleInterface(menu))
                for (int i = 0; i < read->childCount(); ++i)
                    spoken.append(read->child(i)->text(QAccessible::Name));
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Show the &Main Window")) {
                    listed = action->text();
                    shortcut = action->shortcut();
                    menu->setActiveAction(action);
                }
            }
            QTest::keyClick(menu, listed.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), textBox()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(textBox(), &event);
        QVERIFY(!listed.isEmpty());
        QCOMPARE(shortcut, QKeySequence(Qt::CTRL | Qt::Key_M));
        QVERIFY2(spoken.contains(QStringLiteral("Show the Main Window")), qPrintable(spoken.join(u'|')));
    } else {
        QTest::keyClick(textBox(), Qt::Key_M, Qt::ControlModifier);
    }

    QVERIFY(frmMain().isLoaded());
    QVERIFY(frmText().isLoaded());
    QWidget* shown = testing::windowOf("frmMain");
    QVERIFY(shown);
    QTRY_COMPARE(QApplication::activeWindow(), shown);
    int mainWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        mainWindows += window->objectName() == QStringLiteral("frmMain") && window->isVisible();
    QCOMPARE(mainWindows, 1);
    if (mainWindowClosed) {
        // Loaded afresh: a new window, on the section Load shows.
        QVERIFY(shown != main);
        QVERIFY(frmMain().control("picMain").visible());
        QVERIFY(!frmMain().control("picMainPlanning").visible());
    } else {
        // Only brought to the front: the same window, as it was left.
        QCOMPARE(shown, main.data());
        QVERIFY(frmMain().control("picMainPlanning").visible());
    }
}

void TextViewerTest::showsBytesAsWindows1252_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // The space after \x80 ends the hex escape; digits directly behind it would be taken as part
    // of the number. The same care applies to the other rows with escapes.
    QTest::newRow("euro") << QByteArray("\x80 49") << QStringList{QStringLiteral("\u20AC 49")};
    QTest::newRow("curly quotes") << QByteArray("\x93ReadME\x94") << QStringList{QStringLiteral("\u201CReadME\u201D")};
    // Windows-1252 assigns no character to 0x81. It is shown as U+0081 instead of being dropped or
    // replaced, so the text keeps one character for each byte.
    QTest::newRow("undefined 0x81 kept") << QByteArray("a\x81z") << QStringList{QStringLiteral("a\u0081z")};
    QTest::newRow("accents") << QByteArray("caf\xE9 \xFC\xFF") << QStringList{QStringLiteral("caf\u00E9 \u00FC\u00FF")};
    QTest::newRow("tab") << QByteArray("1.\tBackup") << QStringList{QStringLiteral("1.\tBackup")};
    // Two line breaks make three lines, the last one empty; the LF row has no closing break and so
    // gives two.
    QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n")
                           << QStringList{QStringLiteral("one"), QStringLiteral("two"), QString()};
    QTest::newRow("LF") << QByteArray("one\ntwo") << QStringList{QStringLiteral("one"), QStringLiteral("two")};
    // An empty file is a successful read: one empty line, not the failure text.
    QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
}

void TextViewerTest::showsBytesAsWindows1252()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    const QString path = cd_->write(QStringLiteral("DOC.TXT"), bytes);

    showDocument("DOC.TXT");

    QCOMPARE(shownLines(), lines);
    // Nothing rewritten: the box holds the file's bytes, line ends and all.
    QCOMPARE(frmText().control("txtText").text(), bytes);
    QVERIFY(!isOpen(path));
}

void TextViewerTest::showsAKernelFileWhole_data()
{
    // Files whose size the kernel reports as 0, though they hold text.
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("the file systems the kernel knows") << QByteArray("/proc/filesystems");
    // The arguments are separated by NUL bytes, so this row also shows that the text does not stop
    // at the first NUL.
    QTest::newRow("this process's command line") << QByteArray("/proc/self/cmdline");
}

void TextViewerTest::showsAKernelFileWhole()
{
    QFETCH(QByteArray, path);
    QFile file(QFile::decodeName(path));
    // The precondition of the test: a reader that trusted this size would stop at once and show
    // nothing.
    QCOMPARE(file.size(), 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.isEmpty());

    showDocument(path);

    QCOMPARE(frmText().control("txtText").text(), bytes);
}

// The threads of this process.
// The reading threads still running in this process, by their name.
int readingThreads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    int count = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == DocumentRead::readingThreadName)
            ++count;
    }
    return count;
}

void TextViewerTest::aDocumentAtTheLimitIsShownOnce()
{
    // A read long enough for the reading thread to be still letting go of
    // its result when the window takes it (on one core, always): the
    // window shows the document once, and lives on once the thread is gone.
    const QByteArray line = "A line of the largest readme.\r\n";
    QByteArray bytes;
    bytes.reserve(MaxDocumentBytes);
    while (bytes.size() + line.size() <= MaxDocumentBytes)
        bytes += line;
    cd_->write(QStringLiteral("DOCS/LARGEST.TXT"), bytes);

    gsTextFile = "DOCS\\LARGEST.TXT";
    gsTextTitle = "ReadME.TXT";
    frmText().show();
    // Waiting in the event loop, as the program does, rather than polling
    // for it (QTest::qWaitFor): the result's arrival wakes the window's
    // thread at once, which on one core then runs before the reading
    // thread has ended.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!frmText().isReading() && readingThreads() == 0)
            loop.quit();
    });
    check.start(50);
    // A bound for a machine under any load, never reached otherwise.
    QTimer::singleShot(90'000, &loop, [&] { loop.exit(1); });
    QCOMPARE(loop.exec(), 0);

    QCOMPARE(frmText().control("txtText").text().size(), bytes.size());
    QVERIFY(frmText().control("txtText").text() == bytes);
}

void TextViewerTest::failuresShowFileNotFound_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("kind");

    QTest::newRow("no such file") << QByteArray("docs\\missing.txt") << QString();
    QTest::newRow("empty path") << QByteArray() << QString();
    QTest::newRow("directory") << QByteArray("docs") << QString();
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // viewer that simply opened it would run into the time limit.
    QTest::newRow("FIFO") << QByteArray("PIPE") << QStringLiteral("fifo");
    QTest::newRow("socket") << QByteArray("SOCKET") << QStringLiteral("socket");
    // This device never reaches an end, so reading until the end of the file would not finish.
    QTest::newRow("device") << QByteArray("/dev/zero") << QString();
    QTest::newRow("no permission") << QByteArray("SECRET.TXT") << QStringLiteral("unreadable");
    QTest::newRow("too large") << QByteArray("HUGE.TXT") << QStringLiteral("huge");
    // The explicit length keeps the NUL: 15 characters of path, the NUL and the x make 17. Cut at
    // the NUL, the path would name the existing readme, and the viewer would show that instead of
    // failing.
    QTest::newRow("NUL in the path") << QByteArray("DOCS/README.ORV\0x", 17) << QString();
}

void TextViewerTest::failuresShowFileNotFound()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, kind);

    // filePath() returns an absolute path unchanged, so the device row keeps /dev/zero; the others
    // land in the scratch directory.
    const QByteArray native = QFile::encodeName(QDir(cd_->path()).filePath(QString::fromLatin1(path)));
    int socketFd = -1;
    if (kind == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == QStringLiteral("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly shorter, so that at least one zero from the initializer remains behind the path
        // as its terminator.
        QVERIFY(native.size() < qsizetype(sizeof(address.sun_path)));
        std::copy(native.begin(), native.end(), address.sun_path);
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    } else if (kind == QStringLiteral("unreadable")) {
        cd_->write(QString::fromLatin1(path), "secret");
        QVERIFY(QFile::setPermissions(QFile::decodeName(native), QFileDevice::WriteOwner));
    } else if (kind == QStringLiteral("huge")) {
        // Sparse: as long as the limit allows and one byte more, with no
        // data behind it, so nothing that tried to read it could succeed.
        QFile huge(QFile::decodeName(native));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(MaxDocumentBytes + 1));
    }
    // Taken after the test's own files are made, so the later comparison shows whether the viewer
    // created or removed anything. QDir::System is needed to list the FIFO and the socket.
    const QStringList before = QDir(cd_->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    {
        // The block ends the reduced rights before the checks that follow. showDocument() waits
        // for the read, so the whole read falls inside it.
        const WithoutReadOverride asAnyUser;
        // Confirms that the file really is refused to this thread; otherwise the row would prove
        // nothing about permissions.
        if (kind == QStringLiteral("unreadable"))
            QVERIFY(!QFile(QFile::decodeName(native)).open(QIODevice::ReadOnly));
        showDocument(path);
    }

    QCOMPARE(frmText().control("txtText").text(), NotFound);
    QCOMPARE(shownLines(), QStringList{QString::fromLatin1(NotFound)});
    QCOMPARE(frmText().caption(), QByteArray("Orvanta - ReadME.Orv"));
    QCOMPARE(QDir(cd_->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
    QVERIFY(!isOpen(QFile::decodeName(native)));
    if (socketFd >= 0)
        ::close(socketFd);
}

void TextViewerTest::textBoxCoversTheClientArea_data()
{
    QTest::addColumn<QSize>("windowSize"); // empty: as first shown
    QTest::newRow("as first shown") << QSize();
    QTest::newRow("larger") << QSize(900, 700);
    QTest::newRow("smaller") << QSize(160, 90);
    // The window system may not grant so small a size. The checks compare with the client area as
    // it turns out, not with the size asked for.
    QTest::newRow("tiny") << QSize(1, 1);
}

void TextViewerTest::textBoxCoversTheClientArea()
{
    QFETCH(QSize, windowSize);
    showDocument("DOCS/README.ORV");
    QWidget* window = testing::windowOf("frmText");
    QVERIFY(window);
    // A default QSize is -1 by -1 and not valid, so the first row leaves the window at its own
    // size.
    if (windowSize.isValid())
        window->resize(windowSize);

    const QWidget* client = window->findChild<QWidget*>(QStringLiteral("clientArea"));
    QVERIFY(client);
    // Waits, because the layout may follow the resize later through events. After that the same
    // fit is checked in twips, through the form's own coordinates.
    QTRY_COMPARE(textBox()->geometry(), client->rect());
    const TwipsRect area = frmText().clientArea();
    Control& box = frmText().control("txtText");
    QCOMPARE((TwipsRect{box.left(), box.top(), box.width(), box.height()}), area);
}

void TextViewerTest::textBoxIsReadOnlyAndUnwrapped()
{
    const QByteArray longLine(20000, 'w');
    cd_->write(QStringLiteral("LONG.TXT"), longLine + "\r\nshort\r\n");
    showDocument("LONG.TXT");
    TextView* box = textBox();
    QVERIFY(box);

    // The long line, the short one and the empty line after the last break.
    QCOMPARE(box->lineCount(), 3); // the long line is not wrapped
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(box->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(box->palette().color(QPalette::Base), QColor(Qt::white));

    // Letters, Delete and Return would each change an editable box, so the text must still equal
    // the file afterwards.
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("typed"));
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(frmText().control("txtText").text(), longLine + "\r\nshort\r\n");
}

void TextViewerTest::findsInTheDocument()
{
    cd_->write(QStringLiteral("DOC.TXT"), "Orvanta\r\nLe CAF\xC9 est ouvert.\r\n");
    showDocument("DOC.TXT");
    TextView* box = textBox();
    QVERIFY(box);
    box->setFocus();
    QTest::keySequence(box, QKeySequence(Qt::CTRL | Qt::Key_F));

    // The dialog is a window of its own: the viewer still holds only its
    // text box, over the whole client area.
    TextFindDialog* dialog = box->findDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QVERIFY(dialog->isWindow());
    QWidget* client = testing::windowOf("frmText")->findChild<QWidget*>(QStringLiteral("clientArea"));
    QVERIFY(client);
    QCOMPARE(box->geometry(), client->rect());
    // The find dialog is modeless, so the viewer stays usable while it is open.
    QVERIFY(!QApplication::activeModalWidget());

    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
    QVERIFY(field);
    field->setText(QStringLiteral("caf\u00E9"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(box->selectedText(), QStringLiteral("CAF\u00C9"));
    // Line ends count as characters: 7 for the first word, 2 for CR LF and 3 for "Le " put the
    // match at 12.
    QCOMPARE(box->selectionStart(), qsizetype(12));

    // Closing the viewer takes its dialog with it.
    QPointer<TextFindDialog> watched(dialog);
    testing::windowOf("frmText")->close();
    // The QPointer turns null if the dialog is destroyed, so both a destroyed and a merely hidden
    // dialog pass.
    QTRY_VERIFY(!watched || !watched->isVisible());
}

ORVWIN_TEST_MAIN(TextViewerTest)
#include "text_viewer_test.moc"
