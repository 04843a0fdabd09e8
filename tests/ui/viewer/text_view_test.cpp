// The adapter's read-only text box: lines, selection and copy, long lines,
// and that it draws what is in view.
#include "test_support.h"
#include "ui/qt/text_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>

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
    void drawsTheLinesInView();
    void readableByAssistiveTechnology();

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
    QTest::newRow("tabs and controls stay") << QByteArray("\ta\x01\tb\f")
                                            << QStringList{QStringLiteral("\ta\u0001\tb\f")};
    QTest::newRow("Windows-1252") << QByteArray("\x80 caf\xE9\r\n\x93\x81\x94")
                                  << QStringList{QStringLiteral("\u20AC caf\u00E9"), QStringLiteral("\u201C\u0081\u201D")};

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
    const QByteArray text = "first line\r\nsecond line\nthird";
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
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(text));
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
}

ORVWIN_TEST_MAIN(TextViewTest)
#include "text_view_test.moc"
