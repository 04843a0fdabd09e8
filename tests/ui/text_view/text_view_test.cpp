// The text view, the viewer's read-only text box: lines, selection and
// copy, long lines, that it draws what is in view, and its caret: moves,
// blinking, focus.
#include "test_support.h"
#include "ui/text_view/text_view.h"

#include "painted_areas.h"

#include "ui/text_view/text_find_dialog.h"

#include <QAccessible>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

namespace {

QStringList linesOf(const TextView& view)
{
    QStringList lines;
    for (qsizetype i = 0; i < view.lineCount(); ++i)
        lines.append(view.line(i));
    return lines;
}

int lineHeight(const TextView& view)
{
    return int(std::ceil(QFontMetricsF(view.font()).lineSpacing()));
}

// A point on line `line` (counted from the top of the view), `x` pixels in.
QPoint pointAt(const TextView& view, int line, int x)
{
    return QPoint(x, line * lineHeight(view) + lineHeight(view) / 2);
}

bool lineInView(const TextView& view, qsizetype line)
{
    const qsizetype first = view.firstVisibleLine();
    return line >= first && line < first + view.viewport()->height() / lineHeight(view);
}

// Pixels darker than mid grey in rows [top, bottom) of what the view shows.
int inkBetween(TextView& view, int top, int bottom)
{
    const QImage image = view.viewport()->grab().toImage();
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// The first and last columns of the selection's highlight on line `line`
// of the document, as the view shows it; -1 when it shows none there.
std::pair<int, int> highlightOn(TextView& view, qsizetype line)
{
    const int row = int(line - view.firstVisibleLine()) * lineHeight(view) + lineHeight(view) / 2;
    const QImage image = view.viewport()->grab().toImage();
    const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
    std::pair<int, int> columns{-1, -1};
    for (int x = 0; row >= 0 && row < image.height() && x < image.width(); ++x) {
        if (image.pixel(x, row) == highlight) {
            if (columns.first < 0)
                columns.first = x;
            columns.second = x;
        }
    }
    return columns;
}

// 3 MiB of lines "Line N caf\xE9.\r\n", N from 0.
const QByteArray& linesDocument()
{
    static const QByteArray document = [] {
        QByteArray text;
        for (int line = 0; text.size() < 3 * 1024 * 1024; ++line)
            text += "Line " + QByteArray::number(line) + " caf\xE9.\r\n";
        return text;
    }();
    return document;
}

// The desktop's cursor flash time, set for one test and given back after it.
class FlashTime {
public:
    explicit FlashTime(int milliseconds) : before_(QGuiApplication::styleHints()->cursorFlashTime())
    {
        QGuiApplication::styleHints()->setCursorFlashTime(milliseconds);
    }
    ~FlashTime() { QGuiApplication::styleHints()->setCursorFlashTime(before_); }
    FlashTime(const FlashTime&) = delete;
    FlashTime& operator=(const FlashTime&) = delete;

private:
    int before_;
};

// The flash time in the tests, a whole cycle of on and off: short, so that
// they wait little, and each half long enough for a check between two
// toggles.
constexpr int TestFlashTime = 400;

// The view with the focus in the active window, on `text`.
bool focusOn(TextView& view, const QByteArray& text)
{
    view.setText(text);
    view.activateWindow();
    if (!QTest::qWaitForWindowActive(&view))
        return false;
    view.setFocus();
    return view.hasFocus();
}

} // namespace

class TextViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void linesFollowLineEnds_data();
    void linesFollowLineEnds();
    void selectsAndCopiesTheTextAsGiven();
    void reachesTheEndOfAVeryLongLine();
    void reachesTheEndOfALineWiderThanAScrollBarCounts();
    void clicksLandOnTheLastLine_data();
    void clicksLandOnTheLastLine();
    void measuresALongDocumentInSteps();
    void drawsTheLinesInView();
    void findsWithoutRegardToCase_data();
    void findsWithoutRegardToCase();
    void findsNextAndPreviousAndGoesRound();
    void findScrollsTheMatchIntoView();
    void findDialogFromTheKeyboard();
    void findAfterCopyKeepsTheDocument();
    void caretMovesByKey_data();
    void caretMovesByKey();
    void caretMovesAreHeardLineByLine();
    void caretKeepsInViewAndShowsWithTheFocus();
    void caretBlinksAtTheFlashTime();
    void caretBlinkRepaintsTheCaretAlone();
    void caretRestartsOnWhenItMoves_data();
    void caretRestartsOnWhenItMoves();
    void caretStaysSteadyWithoutAFlashTime();
    void caretIsOffWithoutTheFocus();
    void zoomsFromTheKeyboardAndTheWheel();
    void zoomKeys_data();
    void zoomKeys();
    void documentEndsAreHeardAsLines();
    void readableByAssistiveTechnology();
    void charactersOnTheScreenForAssistiveTechnology();
    void accessibleTextComesInBoundedPieces_data();
    void accessibleTextComesInBoundedPieces();

private:
    std::unique_ptr<TextView> view_;
};

void TextViewTest::init()
{
    view_ = std::make_unique<TextView>();
    view_->resize(400, 200);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void TextViewTest::cleanup()
{
    view_.reset();
    QGuiApplication::clipboard()->clear();
}

void TextViewTest::linesFollowLineEnds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");

    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringList{a, b};
    QTest::newRow("LF") << QByteArray("a\nb") << QStringList{a, b};
    QTest::newRow("lone CR") << QByteArray("a\rb") << QStringList{a, b};
    QTest::newRow("CR then CR LF") << QByteArray("a\r\r\nb") << QStringList{a, QString(), b};
    QTest::newRow("LF then CR") << QByteArray("a\n\rb") << QStringList{a, QString(), b};
    QTest::newRow("break at the end") << QByteArray("a\r\n") << QStringList{a, QString()};
    QTest::newRow("lone CR at the end") << QByteArray("a\r") << QStringList{a, QString()};
    QTest::newRow("empty") << QByteArray() << QStringList{QString()};
    QTest::newRow("tabs and controls stay")
        << QByteArray("\ta\x01\tb\f") << QStringList{QStringLiteral("\ta\u0001\tb\f")};
    QTest::newRow("Windows-1252") << QByteArray("\x80 caf\xE9\r\n\x93\x81\x94")
                                  << QStringList{QStringLiteral("\u20AC caf\u00E9"),
                                                 QStringLiteral("\u201C\u0081\u201D")};

    // Lines of every length around the blocks the line index counts in,
    // with CR LF breaks that straddle a block's edge.
    for (const int length : {4093, 4094, 4095, 4096}) {
        QByteArray text;
        QStringList lines;
        for (int line = 0; line < 5; ++line) {
            const QByteArray content(length - line, char('a' + line));
            text += content + "\r\n";
            lines.append(QString::fromLatin1(content));
        }
        lines.append(QString());
        QTest::newRow(qPrintable(QStringLiteral("lines of about %1").arg(length))) << text << lines;
    }
    QByteArray breaks;
    QStringList empty;
    for (int line = 0; line < 3 * 4096; ++line) {
        breaks += line % 3 == 0 ? "\r\n" : line % 3 == 1 ? "\n" : "\r";
        empty.append(QString());
    }
    empty.append(QString());
    QTest::newRow("nothing but line ends") << breaks << empty;
}

void TextViewTest::linesFollowLineEnds()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    view_->setText(text);
    QCOMPARE(linesOf(*view_), lines);
    QCOMPARE(view_->bytes(), text);
}

void TextViewTest::selectsAndCopiesTheTextAsGiven()
{
    const QByteArray text = "first line\r\nsecond line\nthird \x80 49";
    view_->setText(text);
    QWidget* area = view_->viewport();

    // A drag from the start of the first line into the second.
    QTest::mousePress(area, Qt::LeftButton, {}, pointAt(*view_, 0, 1));
    QTest::mouseMove(area, pointAt(*view_, 1, 1));
    QTest::mouseRelease(area, Qt::LeftButton, {}, pointAt(*view_, 1, 1));
    QCOMPARE(view_->selectedText(), QStringLiteral("first line\r\n"));

    // A word, by double-click.
    const int insideSecond = 2 + int(QFontMetricsF(view_->font()).horizontalAdvance(QStringLiteral("sec")));
    QTest::mouseDClick(area, Qt::LeftButton, {}, pointAt(*view_, 1, insideSecond));
    QCOMPARE(view_->selectedText(), QStringLiteral("second"));

    // Everything, and the copy holds it exactly, line ends included.
    view_->setFocus();
    QTest::keySequence(view_.get(), QKeySequence::SelectAll);
    QTest::keySequence(view_.get(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first line\r\nsecond line\nthird \u20AC 49"));
}

void TextViewTest::reachesTheEndOfAVeryLongLine()
{
    // Far wider than any pixel coordinate Qt's own text layout can reach.
    QByteArray line;
    for (int i = 0; i < 1'000'000; ++i)
        line += "ab ";
    line += "END";
    view_->setText(line + "\r\nnext");
    QCOMPARE(view_->lineCount(), 2);

    QScrollBar* horizontal = view_->horizontalScrollBar();
    const double space = QFontMetricsF(view_->font()).horizontalAdvance(u' ');
    QVERIFY(horizontal->maximum() > 1'000'000 * 2 * int(space));
    horizontal->setValue(horizontal->maximum());

    // The line ends a space's width and the margin from the right edge.
    const double end = view_->viewport()->width() - space - 2;
    const double word = QFontMetricsF(view_->font()).horizontalAdvance(QStringLiteral("END"));
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, pointAt(*view_, 0, int(end - word / 2)));
    QCOMPARE(view_->selectedText(), QStringLiteral("END"));
}

void TextViewTest::reachesTheEndOfALineWiderThanAScrollBarCounts()
{
    // 60 MiB of tabs, each a tab stop wide: billions of pixels, more than
    // an int counts.
    const qsizetype tabs = 60 * 1024 * 1024;
    view_->setText(QByteArray(tabs, '\t') + "END\r\nnext");
    QTRY_VERIFY_WITH_TIMEOUT(view_->isMeasured(), 20'000);
    const double tabStop = 8 * QFontMetricsF(view_->font()).averageCharWidth();
    QVERIFY(double(tabs) * tabStop > double(INT_MAX));

    QScrollBar* horizontal = view_->horizontalScrollBar();
    horizontal->setValue(horizontal->maximum());
    const double space = QFontMetricsF(view_->font()).horizontalAdvance(u' ');
    const double end = view_->viewport()->width() - space - 2;
    const double word = QFontMetricsF(view_->font()).horizontalAdvance(QStringLiteral("END"));
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, pointAt(*view_, 0, int(end - word / 2)));
    QCOMPARE(view_->selectedText(), QStringLiteral("END"));

    // A search finds it there too, and shows it.
    view_->select(0, 0);
    horizontal->setValue(0);
    QCOMPARE(view_->find(QStringLiteral("end"), false), FindResult::Found);
    QCOMPARE(view_->selectionStart(), tabs);
    QCOMPARE(horizontal->value(), horizontal->maximum());
}

void TextViewTest::clicksLandOnTheLastLine_data()
{
    // Texts that end, without a line break, just before, at and just after
    // the edge of one of the line index's blocks of 4096 characters.
    QTest::addColumn<int>("size");
    for (const int size : {4095, 4096, 4097, 2 * 4096 - 1, 2 * 4096, 3 * 4096})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TextViewTest::clicksLandOnTheLastLine()
{
    QFETCH(int, size);
    const QByteArray last = "first second";
    QByteArray text(size - last.size() - 2, 'x');
    text += "\r\n" + last;
    QCOMPARE(text.size(), size);
    view_->setText(text);

    const QFontMetricsF metrics(view_->font());
    const int insideFirst = 2 + int(metrics.horizontalAdvance(QStringLiteral("fi")));
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, {}, pointAt(*view_, 1, insideFirst));
    QCOMPARE(view_->selectedText(), QStringLiteral("first"));

    // Shift+click past the line's end reaches the text's last character.
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(*view_, 1, 380));
    QCOMPARE(view_->selectedText(), QStringLiteral("first second"));
}

void TextViewTest::measuresALongDocumentInSteps()
{
    // Short lines first, the widest line last: more than one step of
    // measuring has to reach it.
    QByteArray text;
    while (text.size() < 9 * 1024 * 1024)
        text += "short line\r\n";
    text += QByteArray(50'000, 'w') + " far along " + QByteArray(50'000, 'w');
    // The bars shown from the start, so that the view is as wide when the
    // first find comes at once as later on (they would appear between
    // events).
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setText(text);
    QVERIFY(!view_->isMeasured());
    QCOMPARE(view_->lineCount(), text.count('\n') + 1);

    // What is asked for before the steps get there is measured at once:
    // the match far along the last line, many blocks past the part
    // measured first, is scrolled to and shown where it lies.
    const qsizetype last = view_->lineCount() - 1;
    QCOMPARE(view_->find(QStringLiteral("FAR"), false), FindResult::Found);
    QCOMPARE(view_->selectedText(), QStringLiteral("far"));
    QVERIFY(lineInView(*view_, last));
    const int scrolledEarly = view_->horizontalScrollBar()->value();
    const std::pair<int, int> shownEarly = highlightOn(*view_, last);
    QVERIFY(scrolledEarly > 0);

    // The rest is measured between events.
    view_->setText(text);
    const int partial = view_->horizontalScrollBar()->maximum();
    QTRY_VERIFY(view_->isMeasured());
    const double w = QFontMetricsF(view_->font()).horizontalAdvance(u'w');
    QVERIFY(partial < 1000);
    QVERIFY(view_->horizontalScrollBar()->maximum() > int(100'000 * w * 0.9));

    // Measured throughout, the view finds the match in the same place.
    QCOMPARE(view_->find(QStringLiteral("FAR"), false), FindResult::Found);
    const std::pair<int, int> shown = highlightOn(*view_, last);
    QVERIFY(shown.first >= 0 && shown.second > shown.first);
    QCOMPARE(scrolledEarly, view_->horizontalScrollBar()->value());
    QCOMPARE(shownEarly, shown);
}

void TextViewTest::drawsTheLinesInView()
{
    view_->setText("MMMMMMMM\r\n\r\nWWWWWWWW");
    const int height = lineHeight(*view_);
    QVERIFY(inkBetween(*view_, 0, height) > 0);
    QCOMPARE(inkBetween(*view_, height, 2 * height), 0);
    QVERIFY(inkBetween(*view_, 2 * height, 3 * height) > 0);

    // Scrolled down a line, the empty line is on top.
    view_->verticalScrollBar()->setMaximum(2);
    view_->verticalScrollBar()->setValue(1);
    QCOMPARE(view_->firstVisibleLine(), 1);
    QCOMPARE(inkBetween(*view_, 0, height), 0);
    QVERIFY(inkBetween(*view_, height, 2 * height) > 0);
}

void TextViewTest::findsWithoutRegardToCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("found"); // empty: not found

    QTest::newRow("ASCII") << QByteArray("The Orvanta CD") << QStringLiteral("orvANTA") << QStringLiteral("Orvanta");
    QTest::newRow("accented") << QByteArray("Le CAF\xC9 ferme") << QStringLiteral("caf\u00E9")
                              << QStringLiteral("CAF\u00C9");
    QTest::newRow("y diaeresis, pair in two places")
        << QByteArray("\x9F and \xFF") << QStringLiteral("\u00FF") << QStringLiteral("\u0178");
    QTest::newRow("s caron") << QByteArray("\x8Ao") << QStringLiteral("\u0161O") << QStringLiteral("\u0160o");
    QTest::newRow("z caron") << QByteArray("x\x9E") << QStringLiteral("\u017D") << QStringLiteral("\u017E");
    QTest::newRow("oe ligature") << QByteArray("\x8Cuvre") << QStringLiteral("\u0153UVRE")
                                 << QStringLiteral("\u0152uvre");
    QTest::newRow("micro sign, no pair in the code page")
        << QByteArray("M 5 \xB5m") << QStringLiteral("\u00B5") << QStringLiteral("\u00B5");
    QTest::newRow("euro") << QByteArray("49 \x80") << QStringLiteral("\u20AC") << QStringLiteral("\u20AC");
    QTest::newRow("not there") << QByteArray("CAFE") << QStringLiteral("caf\u00E9") << QString();
    QTest::newRow("not in the code page") << QByteArray("A ? B") << QStringLiteral("\u03A9") << QString();
    QTest::newRow("tab") << QByteArray("1.\tBackup") << QStringLiteral("\tb") << QStringLiteral("\tB");
}

void TextViewTest::findsWithoutRegardToCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, needle);
    QFETCH(QString, found);
    view_->setText(text);
    const FindResult result = view_->find(needle, false);
    if (found.isEmpty()) {
        QCOMPARE(result, FindResult::NotFound);
        QCOMPARE(view_->selectedText(), QString());
    } else {
        QCOMPARE(result, FindResult::Found);
        QCOMPARE(view_->selectedText(), found);
    }
}

void TextViewTest::findsNextAndPreviousAndGoesRound()
{
    view_->setText("one ONE\r\nOne");
    using enum FindResult;
    const auto findAt = [this](bool backwards) {
        const FindResult result = view_->find(QStringLiteral("one"), backwards);
        return std::pair(result, view_->selectionStart());
    };
    QCOMPARE(findAt(false), std::pair(Found, qsizetype(0)));
    QCOMPARE(findAt(false), std::pair(Found, qsizetype(4)));
    QCOMPARE(findAt(false), std::pair(Found, qsizetype(9)));
    QCOMPARE(findAt(false), std::pair(FoundAfterWrapping, qsizetype(0)));
    QCOMPARE(findAt(true), std::pair(FoundAfterWrapping, qsizetype(9)));
    QCOMPARE(findAt(true), std::pair(Found, qsizetype(4)));

    // The one match there is: found again, from the other end.
    view_->setText("just one here");
    QCOMPARE(findAt(false), std::pair(Found, qsizetype(5)));
    QCOMPARE(findAt(false), std::pair(FoundAfterWrapping, qsizetype(5)));
    QCOMPARE(findAt(true), std::pair(FoundAfterWrapping, qsizetype(5)));
}

void TextViewTest::findScrollsTheMatchIntoView()
{
    QByteArray text;
    for (int line = 0; line < 2000; ++line)
        text += "line " + QByteArray::number(line) + "\r\n";
    text += QByteArray(5000, '-') + "needle";
    view_->setText(text);
    QCOMPARE(view_->find(QStringLiteral("line 1500"), false), FindResult::Found);
    QVERIFY(lineInView(*view_, 1500));
    QCOMPARE(view_->horizontalScrollBar()->value(), 0);

    // With nothing selected, the search goes on from what is in view.
    view_->select(0, 0);
    view_->verticalScrollBar()->setValue(700);
    QCOMPARE(view_->find(QStringLiteral("line 1"), false), FindResult::Found);
    QCOMPARE(view_->selectionStart(), text.indexOf("line 1000"));

    QCOMPARE(view_->find(QStringLiteral("needle"), false), FindResult::Found);
    QVERIFY(lineInView(*view_, 2000));
    // The match lies within the view, left to right.
    const int shown = view_->horizontalScrollBar()->value();
    const double dash = QFontMetricsF(view_->font()).horizontalAdvance(u'-');
    QVERIFY(shown <= 5000 * dash);
    QVERIFY(5006 * dash <= shown + view_->viewport()->width());
}

void TextViewTest::findDialogFromTheKeyboard()
{
    view_->setText("first line\r\nthe Caf\xE9 and the CAF\xC9");
    view_->setFocus();
    QTest::keySequence(view_.get(), QKeySequence::Find);
    TextFindDialog* dialog = view_->findDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isWindow()); // a window of its own, beside the view's
    QVERIFY(!dialog->isModal());
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("findText"));
    QVERIFY(field);

    // Typed, then Enter: the first place, selected.
    QTest::keyClicks(field, QStringLiteral("caf"));
    field->insert(QStringLiteral("\u00E9")); // not on the test's keyboard
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(view_->selectionStart(), qsizetype(16));
    QCOMPARE(dialog->status(), QStringLiteral("Line 2."));
    QVERIFY(dialog->isVisible());
    // A screen reader hears the line found, whole, from a notification.
    auto* notice = dialog->findChild<QWidget*>(QStringLiteral("findStatus"));
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(notice);
    QCOMPARE(heard->role(), QAccessible::Notification);
    QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Line 2. the Caf\u00E9 and the CAF\u00C9"));

    // F3 in the view: the next; Shift+F3 the previous, going round.
    QTest::keySequence(view_.get(), QKeySequence(Qt::Key_F3));
    QCOMPARE(view_->selectedText(), QStringLiteral("CAF\u00C9"));
    QTest::keySequence(view_.get(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QCOMPARE(view_->selectedText(), QStringLiteral("Caf\u00E9"));
    QTest::keySequence(view_.get(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QCOMPARE(view_->selectedText(), QStringLiteral("CAF\u00C9"));
    QCOMPARE(dialog->status(), QStringLiteral("Reached the start of the document; continued from the end. Line 2."));

    // A text that is not there: said in the dialog, no message box.
    field->setText(QStringLiteral("zebra"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog->status(), QStringLiteral("Cannot find \u201Czebra\u201D."));
    QCOMPARE(heard->text(QAccessible::Name), dialog->status());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(view_->selectedText(), QStringLiteral("CAF\u00C9")); // left as it was

    // Escape closes it; Ctrl+F brings it back with its text.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!dialog->isVisible());
    QTest::keySequence(view_.get(), QKeySequence::Find);
    QCOMPARE(view_->findDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(field->selectedText(), QStringLiteral("zebra"));
}

void TextViewTest::findAfterCopyKeepsTheDocument()
{
    // A readme of about 2 MB: large enough that its bytes are a mapping of
    // their own, which the system takes back when the last copy lets go.
    QByteArray text;
    for (int line = 0; text.size() < 2'000'000; ++line)
        text += "Line " + QByteArray::number(line) + " of the caf\xE9 readme, with a needle in it.\r\n";
    view_->setText(text);
    const char* const bytes = view_->bytes().constData();
    view_->setFocus();

    // What a user does: copy, find (which selects, and on X11 hands the
    // selection out too), paint, find the next, copy again, find again.
    // Each hand-out shares the document; none may copy it, or the line
    // index would be left on bytes that the next hand-out frees.
    view_->select(0, 4);
    QTest::keySequence(view_.get(), QKeySequence::Copy);
    for (int round = 0; round < 4; ++round) {
        QCOMPARE(view_->find(QStringLiteral("NEEDLE"), false), FindResult::Found);
        view_->viewport()->repaint();
        QCOMPARE(view_->find(QStringLiteral("needle"), false), FindResult::Found);
        view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->maximum());
        view_->viewport()->repaint();
        QTest::keySequence(view_.get(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("needle"));
    }
    QVERIFY2(view_->bytes().constData() == bytes, "the document was copied");
    QCOMPARE(view_->find(QStringLiteral("line 20000 "), false), FindResult::Found);
    QCOMPARE(view_->selectedText(), QStringLiteral("Line 20000 "));
    QVERIFY(lineInView(*view_, 20000));
}

void TextViewTest::caretMovesByKey_data()
{
    // On "first line\r\nsecond\nthird line here\r\nlast": lines start at
    // 0, 12, 19 and 36 and end at 10, 18, 34 and 40.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("anchor"); // where the selection starts: -1, none

    QTest::newRow("down") << 0 << int(Qt::Key_Down) << 0 << 12 << -1;
    QTest::newRow("down again") << 12 << int(Qt::Key_Down) << 0 << 19 << -1;
    QTest::newRow("down from the last line: its end") << 37 << int(Qt::Key_Down) << 0 << 40 << -1;
    QTest::newRow("up") << 19 << int(Qt::Key_Up) << 0 << 12 << -1;
    QTest::newRow("up from the first line: its start") << 4 << int(Qt::Key_Up) << 0 << 0 << -1;
    QTest::newRow("right over CR LF") << 10 << int(Qt::Key_Right) << 0 << 12 << -1;
    QTest::newRow("left over CR LF") << 12 << int(Qt::Key_Left) << 0 << 10 << -1;
    QTest::newRow("right over LF") << 18 << int(Qt::Key_Right) << 0 << 19 << -1;
    QTest::newRow("right") << 1 << int(Qt::Key_Right) << 0 << 2 << -1;
    QTest::newRow("left at the start stays") << 0 << int(Qt::Key_Left) << 0 << 0 << -1;
    QTest::newRow("right at the end stays") << 40 << int(Qt::Key_Right) << 0 << 40 << -1;
    QTest::newRow("home") << 25 << int(Qt::Key_Home) << 0 << 19 << -1;
    QTest::newRow("end") << 25 << int(Qt::Key_End) << 0 << 34 << -1;
    QTest::newRow("ctrl+home") << 25 << int(Qt::Key_Home) << int(Qt::ControlModifier) << 0 << -1;
    QTest::newRow("ctrl+end") << 5 << int(Qt::Key_End) << int(Qt::ControlModifier) << 40 << -1;
    QTest::newRow("shift+down selects") << 0 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 12 << 0;
    QTest::newRow("shift+end selects") << 21 << int(Qt::Key_End) << int(Qt::ShiftModifier) << 34 << 21;
    QTest::newRow("page down, a short text: the last line") << 0 << int(Qt::Key_PageDown) << 0 << 36 << -1;
}

void TextViewTest::caretMovesByKey()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    QFETCH(int, anchor);
    view_->setText("first line\r\nsecond\nthird line here\r\nlast");
    view_->select(from, from);
    QTest::keyClick(view_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(view_->cursorPosition(), qsizetype(to));
    QCOMPARE(view_->selectionStart(), qsizetype(anchor < 0 ? to : std::min(anchor, to)));
    QCOMPARE(view_->selectionEnd(), qsizetype(anchor < 0 ? to : std::max(anchor, to)));
}

void TextViewTest::caretMovesAreHeardLineByLine()
{
    // What a screen reader reads as the caret moves: the line it comes to.
    // (That the moves are told to it, over AT-SPI, is the desktop tests'.)
    view_->setText("Welcome to the installation CD.\r\nSecond line.\nThird.\r\n\r\nFifth.");
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(view_.get())->textInterface();
    QVERIFY(text);
    QList<int> carets;
    QStringList lines;
    for (int press = 0; press < 5; ++press) {
        QTest::keyClick(view_.get(), Qt::Key_Down);
        carets.append(text->cursorPosition());
        int start = -1;
        int end = -1;
        lines.append(text->textAtOffset(carets.last(), QAccessible::LineBoundary, &start, &end));
    }
    // Each press a line, read whole; at the last line the caret goes to
    // its end.
    QCOMPARE(carets, (QList<int>{33, 46, 54, 56, 62}));
    QCOMPARE(lines, (QStringList{QStringLiteral("Second line.\n"), QStringLiteral("Third.\r\n"), QStringLiteral("\r\n"),
                                 QStringLiteral("Fifth."), QStringLiteral("Fifth.")}));
    QCOMPARE(text->selectionCount(), 0);

    // Shift+Up selects, up to the empty line above.
    QTest::keyClick(view_.get(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 54);
    QCOMPARE(end, 62);
    QCOMPARE(text->cursorPosition(), 54);
}

void TextViewTest::caretKeepsInViewAndShowsWithTheFocus()
{
    QByteArray text;
    for (int line = 0; line < 500; ++line)
        text += "line " + QByteArray::number(line) + "\r\n";
    text += QByteArray(3000, 'w') + "END";
    view_->setText(text);
    view_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    view_->setFocus();
    QVERIFY(view_->hasFocus());

    for (int press = 0; press < 30; ++press)
        QTest::keyClick(view_.get(), Qt::Key_Down);
    QCOMPARE(view_->lineOf(view_->cursorPosition()), 30);
    QVERIFY(lineInView(*view_, 30));
    QVERIFY(view_->firstVisibleLine() > 0);
    QTest::keyClick(view_.get(), Qt::Key_PageDown);
    QVERIFY(lineInView(*view_, view_->lineOf(view_->cursorPosition())));
    QVERIFY(view_->lineOf(view_->cursorPosition()) > 30);
    QTest::keyClick(view_.get(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view_->cursorPosition(), text.size());
    QVERIFY(lineInView(*view_, 500));
    QVERIFY(view_->horizontalScrollBar()->value() > 0);
    QTest::keyClick(view_.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view_->firstVisibleLine(), 0);
    QCOMPARE(view_->horizontalScrollBar()->value(), 0);

    // The caret at the start of an empty line: its ink is the caret's.
    view_->setText("\r\n\r\n");
    QTest::keyClick(view_.get(), Qt::Key_Down);
    const int height = lineHeight(*view_);
    QVERIFY(inkBetween(*view_, height, 2 * height) > 0);
    QCOMPARE(inkBetween(*view_, 0, height), 0);
    view_->clearFocus();
    QCOMPARE(inkBetween(*view_, height, 2 * height), 0);
}

void TextViewTest::caretBlinksAtTheFlashTime()
{
    const FlashTime flash(TestFlashTime);
    // The caret at the start of an empty line: its ink is the caret's.
    QVERIFY(focusOn(*view_, "\r\n\r\n"));
    QTest::keyClick(view_.get(), Qt::Key_Down);
    const int height = lineHeight(*view_);
    QVERIFY(view_->isCaretOn());
    QVERIFY(inkBetween(*view_, height, 2 * height) > 0);
    // Off, on and off again on the timer, drawn as it goes.
    QTRY_VERIFY(!view_->isCaretOn());
    QCOMPARE(inkBetween(*view_, height, 2 * height), 0);
    QTRY_VERIFY(view_->isCaretOn());
    QVERIFY(inkBetween(*view_, height, 2 * height) > 0);
    QTRY_VERIFY(!view_->isCaretOn());

    // A new setting takes effect at once, the caret on at the start of its
    // cycle; a setting of no blinking keeps it on.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    QVERIFY(view_->isCaretOn());
    QGuiApplication::styleHints()->setCursorFlashTime(TestFlashTime);
    QVERIFY(view_->isCaretOn());
    QTRY_VERIFY(!view_->isCaretOn());
}

void TextViewTest::caretBlinkRepaintsTheCaretAlone()
{
    // A large document whose lines fill the view: a blink repaints the
    // caret's few pixels, not the lines around it.
    const FlashTime flash(TestFlashTime);
    QVERIFY(focusOn(*view_, linesDocument()));
    view_->verticalScrollBar()->setValue(1000);
    view_->select(view_->lineStart(1003) + 3, view_->lineStart(1003) + 3);
    QTRY_VERIFY(!view_->isCaretOn());
    PaintedAreas painted(view_->viewport());
    QTRY_VERIFY(view_->isCaretOn());
    QTRY_VERIFY(!view_->isCaretOn());
    QTRY_VERIFY(!painted.areas().isEmpty());
    const QRect caret = painted.areas().first();
    for (const QRect& area : painted.areas()) {
        QVERIFY2(area.width() <= 3 && area.height() <= lineHeight(*view_),
                 qPrintable(QStringLiteral("painted %1x%2").arg(area.width()).arg(area.height())));
        QCOMPARE(area, caret);
    }
    QCOMPARE(caret.top(), 3 * lineHeight(*view_));
}

void TextViewTest::caretRestartsOnWhenItMoves_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("a key") << QStringLiteral("down");
    QTest::newRow("a key where the caret cannot go") << QStringLiteral("up");
    QTest::newRow("a click") << QStringLiteral("click");
    QTest::newRow("selecting all") << QStringLiteral("select all");
    QTest::newRow("a find") << QStringLiteral("find");
}

void TextViewTest::caretRestartsOnWhenItMoves()
{
    QFETCH(QString, move);
    const FlashTime flash(TestFlashTime);
    QVERIFY(focusOn(*view_, "first line\r\nsecond line\r\nthird"));
    QTRY_VERIFY(!view_->isCaretOn());
    if (move == u"down")
        QTest::keyClick(view_.get(), Qt::Key_Down);
    else if (move == u"up")
        QTest::keyClick(view_.get(), Qt::Key_Up);
    else if (move == u"click")
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, pointAt(*view_, 2, 20));
    else if (move == u"select all")
        QTest::keySequence(view_.get(), QKeySequence::SelectAll);
    else
        QCOMPARE(view_->find(QStringLiteral("second"), false), FindResult::Found);
    QVERIFY(view_->isCaretOn());
    // And blinks on from there.
    QTRY_VERIFY(!view_->isCaretOn());
    QTRY_VERIFY(view_->isCaretOn());
}

void TextViewTest::caretStaysSteadyWithoutAFlashTime()
{
    // 0: the desktop's setting of no blinking. (A flash time below 0 is
    // Qt's "the platform's own", not one a desktop can give.)
    const FlashTime flash(0);
    QVERIFY(focusOn(*view_, "first line\r\nsecond line"));
    QVERIFY(view_->isCaretOn());
    // Through what would be several blinks at the tests' flash time.
    for (int wait = 0; wait < 4; ++wait) {
        QTest::qWait(TestFlashTime / 2);
        QVERIFY(view_->isCaretOn());
    }
    QTest::keyClick(view_.get(), Qt::Key_Down);
    QTest::qWait(TestFlashTime);
    QVERIFY(view_->isCaretOn());
}

void TextViewTest::caretIsOffWithoutTheFocus()
{
    const FlashTime flash(TestFlashTime);
    QVERIFY(focusOn(*view_, "\r\n\r\n"));
    QTest::keyClick(view_.get(), Qt::Key_Down);
    const int height = lineHeight(*view_);
    QVERIFY(view_->isCaretOn());

    // The focus elsewhere in the window: off, and it stays off.
    view_->clearFocus();
    QVERIFY(!view_->isCaretOn());
    QCOMPARE(inkBetween(*view_, height, 2 * height), 0);
    QTest::qWait(TestFlashTime);
    QVERIFY(!view_->isCaretOn());
    view_->setFocus();
    QVERIFY(view_->isCaretOn());

    // Another window active: off until the view's window is active again.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!view_->isCaretOn());
    QTest::qWait(TestFlashTime);
    QVERIFY(!view_->isCaretOn());
    view_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    QVERIFY(view_->hasFocus());
    // (On at once; the wait for the window may outlast its first half.)
    QTRY_VERIFY(view_->isCaretOn());
}

void TextViewTest::zoomsFromTheKeyboardAndTheWheel()
{
    QByteArray text;
    for (int line = 0; line < 300; ++line)
        text += "line " + QByteArray::number(line) + "\r\n";
    view_->setText(text);
    view_->verticalScrollBar()->setValue(100);
    const double size = view_->font().pointSizeF();
    const int height = lineHeight(*view_);
    QVERIFY(size > 0);
    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(50, 50), view_->viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view_->viewport(), &event);
    };

    QTest::keyClick(view_.get(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(view_.get(), Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(view_->font().pointSizeF(), size + 2);
    QVERIFY(lineHeight(*view_) > height);
    QCOMPARE(view_->firstVisibleLine(), 100); // the place kept
    QVERIFY(inkBetween(*view_, 0, lineHeight(*view_)) > 0);

    QTest::keyClick(view_.get(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(view_->font().pointSizeF(), size + 1);
    wheel(120);
    wheel(60);
    QCOMPARE(view_->font().pointSizeF(), size + 2);
    wheel(60);
    QCOMPARE(view_->font().pointSizeF(), size + 3);
    wheel(-360);
    QCOMPARE(view_->font().pointSizeF(), size);
    QCOMPARE(view_->verticalScrollBar()->value(), 100); // Ctrl+wheel does not scroll

    QTest::keyClick(view_.get(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(view_.get(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view_->font().pointSizeF(), size);
    QCOMPARE(lineHeight(*view_), height);

    // Smaller, down to a size that still reads with ease: 8 points (or
    // the box's own size, were that smaller), within a step; said so.
    for (int press = 0; press < 30; ++press)
        QTest::keyClick(view_.get(), Qt::Key_Minus, Qt::ControlModifier);
    const double smallest = view_->font().pointSizeF();
    QVERIFY2(smallest >= std::min(size, 8.0) && smallest < std::min(size, 8.0) + 1,
             qPrintable(QString::number(smallest)));
    QAccessibleInterface* notice =
        QAccessible::queryAccessibleInterface(view_->findChild<QWidget*>(QStringLiteral("viewNotice")));
    QCOMPARE(notice->role(), QAccessible::Notification);
    QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("Text size %1 points, the smallest").arg(smallest));
}

// Every usual zoom key, as keyboards type them, and what is heard.
void TextViewTest::zoomKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("steps");
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    QTest::newRow("Ctrl++") << int(Qt::Key_Plus) << control << 1;
    QTest::newRow("Ctrl+Shift+= (Ctrl++ on a US keyboard)") << int(Qt::Key_Plus) << (control | Qt::ShiftModifier) << 1;
    QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << control << 1;
    QTest::newRow("Ctrl+keypad plus") << int(Qt::Key_Plus) << (control | Qt::KeypadModifier) << 1;
    QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << control << -1;
    QTest::newRow("Ctrl+keypad minus") << int(Qt::Key_Minus) << (control | Qt::KeypadModifier) << -1;
    QTest::newRow("plus alone") << int(Qt::Key_Plus) << Qt::KeyboardModifiers() << 0;
    QTest::newRow("Ctrl+Alt++") << int(Qt::Key_Plus) << (control | Qt::AltModifier) << 0;
}

void TextViewTest::zoomKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, steps);
    view_->setText("some text\r\n");
    QFont own = view_->font();
    own.setPointSizeF(12);
    view_->setFont(own);
    QTest::keyClick(view_.get(), Qt::Key(key), modifiers);
    QCOMPARE(view_->font().pointSizeF(), 12.0 + steps);
    auto* notice = view_->findChild<QWidget*>(QStringLiteral("viewNotice"));
    if (steps == 0) {
        QVERIFY(!notice);
        return;
    }
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name),
             QStringLiteral("Text size %1 points").arg(12 + steps));
}

// Ctrl+Home and Ctrl+End: a screen reader speaks the line reached, not only
// the character the caret stands at.
void TextViewTest::documentEndsAreHeardAsLines()
{
    view_->setText("Orvanta first line\r\nmiddle\r\nthe last line");
    view_->select(22, 22);
    QTest::keyClick(view_.get(), Qt::Key_End, Qt::ControlModifier);
    auto* notice = view_->findChild<QWidget*>(QStringLiteral("viewNotice"));
    QVERIFY(notice);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(notice);
    QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("the last line"));
    QTest::keyClick(view_.get(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view_->cursorPosition(), qsizetype(0));
    QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Orvanta first line"));
    QVERIFY(notice->size().isEmpty()); // heard, not shown
}

void TextViewTest::readableByAssistiveTechnology()
{
    const QString text = QStringLiteral("first line\r\nsecond \u20ac line");
    view_->setText("first line\r\nsecond \x80 line");
    view_->select(6, 10);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view_.get());
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QCOMPARE(accessible->text(QAccessible::Value), text);
    QAccessibleTextInterface* textInterface = accessible->textInterface();
    QVERIFY(textInterface);
    QCOMPARE(textInterface->characterCount(), int(text.size()));
    QCOMPARE(textInterface->text(12, 18), QStringLiteral("second"));
    QCOMPARE(textInterface->selectionCount(), 1);
    int start = -1, end = -1;
    textInterface->selection(0, &start, &end);
    QCOMPARE(start, 6);
    QCOMPARE(end, 10);
    textInterface->setSelection(0, 0, 5);
    QCOMPARE(view_->selectedText(), QStringLiteral("first"));

    // One run of attributes, over the whole text, wherever it is asked.
    for (const int offset : {0, 10, int(text.size()) - 1, int(text.size())}) {
        start = end = -2;
        const QString attributes = textInterface->attributes(offset, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, int(text.size()));
        QVERIFY2(attributes.contains(QStringLiteral("font-family:\"%1\"").arg(view_->font().family())),
                 qPrintable(attributes));
        QVERIFY2(attributes.contains(QStringLiteral("background-color:rgb(")), qPrintable(attributes));
    }
}

void TextViewTest::charactersOnTheScreenForAssistiveTechnology()
{
    QByteArray text;
    for (int line = 0; line < 400; ++line)
        text += "line " + QByteArray::number(line) + " of text\r\n";
    view_->setText(text);
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(view_.get())->textInterface();
    QVERIFY(accessible);

    // Each character's box, on the screen, points back at the character.
    const int second = int(text.indexOf("line 1 ")) + 5;
    const QRect box = accessible->characterRect(second);
    QVERIFY(!box.isEmpty());
    QCOMPARE(accessible->offsetAtPoint(box.center()), second);
    QVERIFY(accessible->characterRect(second + 1).left() >= box.right());
    QCOMPARE(accessible->offsetAtPoint(view_->mapToGlobal(QPoint(-5, -5))), -1);

    // A line out of view has no box, until it is scrolled to.
    const int far = int(text.indexOf("line 300 "));
    QVERIFY(accessible->characterRect(far).isEmpty());
    accessible->scrollToSubstring(far, far + 8);
    QVERIFY(lineInView(*view_, 300));
    QCOMPARE(accessible->offsetAtPoint(accessible->characterRect(far).center()), far);
}

void TextViewTest::accessibleTextComesInBoundedPieces_data()
{
    // A request through the accessibility interface, on a document of 3
    // MiB of lines "Line N caf\xE9.\r\n": what it hands out, as [start, end)
    // of the document, and its text where it is short.
    QTest::addColumn<int>("boundary"); // -1: text(start, end)
    QTest::addColumn<int>("offset");   // or start
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("wantStart");
    QTest::addColumn<int>("wantEnd");
    QTest::addColumn<QString>("text"); // null: not compared

    const int line100000 = int(linesDocument().indexOf("Line 100000 "));
    QTest::newRow("a range, exactly") << -1 << 5 << 11 << 5 << 11 << QStringLiteral("0 caf\u00E9");
    QTest::newRow("everything: the first MiB") << -1 << 0 << -2 << 0 << (1 << 20) << QString();
    QTest::newRow("a MiB from near the end") << -1 << 3'000'000 << -2 << 3'000'000 << -2 << QString();
    QTest::newRow("the line at an offset, with its break")
        << int(QAccessible::LineBoundary) << line100000 + 3 << 0 << line100000 << line100000 + 19
        << QStringLiteral("Line 100000 caf\u00E9.\r\n");
    QTest::newRow("the line before") << int(QAccessible::LineBoundary) + 100 << line100000 + 3 << 0 << line100000 - 18
                                     << line100000 << QStringLiteral("Line 99999 caf\u00E9.\r\n");
    QTest::newRow("the line after") << int(QAccessible::LineBoundary) + 200 << line100000 << 0 << line100000 + 19
                                    << line100000 + 38 << QStringLiteral("Line 100001 caf\u00E9.\r\n");
    QTest::newRow("a word") << int(QAccessible::WordBoundary) << line100000 + 13 << 0 << line100000 + 12
                            << line100000 + 16 << QStringLiteral("caf\u00E9");
    QTest::newRow("a character") << int(QAccessible::CharBoundary) << line100000 + 15 << 0 << line100000 + 15
                                 << line100000 + 16 << QStringLiteral("\u00E9");
    QTest::newRow("the whole: the first MiB") << int(QAccessible::NoBoundary) << 0 << 0 << 0 << -2 << QString();
}

void TextViewTest::accessibleTextComesInBoundedPieces()
{
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(int, end);
    QFETCH(int, wantStart);
    QFETCH(int, wantEnd);
    QFETCH(QString, text);

    const QByteArray& document = linesDocument();
    view_->setText(document);
    QAccessibleTextInterface* accessible = QAccessible::queryAccessibleInterface(view_.get())->textInterface();
    QVERIFY(accessible);
    QCOMPARE(accessible->characterCount(), int(document.size()));
    // -2 stands for "as far as a MiB reaches, or the end".
    if (end == -2)
        end = accessible->characterCount();
    if (wantEnd == -2)
        wantEnd = int(std::min<qsizetype>(document.size(), wantStart + (1 << 20)));

    QString got;
    int start = -1;
    int stop = -1;
    if (boundary < 0) {
        got = accessible->text(offset, end);
        start = offset;
        stop = offset + int(got.size());
    } else {
        const auto type = QAccessible::TextBoundaryType(boundary % 100);
        got = boundary >= 200   ? accessible->textAfterOffset(offset, type, &start, &stop)
              : boundary >= 100 ? accessible->textBeforeOffset(offset, type, &start, &stop)
                                : accessible->textAtOffset(offset, type, &start, &stop);
    }
    QCOMPARE(start, wantStart);
    QCOMPARE(stop, wantEnd);
    QCOMPARE(got.size(), qsizetype(wantEnd - wantStart));
    QCOMPARE(got, view_->text(wantStart, wantEnd));
    if (!text.isNull())
        QCOMPARE(got, text);
}

ORVWIN_TEST_MAIN(TextViewTest)
#include "text_view_test.moc"
