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
        lines.append(view.line(i).toString());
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
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("CR then CR LF") << QStringLiteral("a\r\r\nb")
                                   << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("LF then CR") << QStringLiteral("a\n\rb")
                                << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("break at the end") << QStringLiteral("a\r\n") << QStringList{QStringLiteral("a"), QString()};
    QTest::newRow("empty") << QString() << QStringList{QString()};
    QTest::newRow("tabs and controls stay") << QStringLiteral("\ta\u0001\tb\f")
                                            << QStringList{QStringLiteral("\ta\u0001\tb\f")};
}

void TextViewTest::linesFollowLineEnds()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    view_->setText(text);
    QCOMPARE(linesOf(*view_), lines);
    QCOMPARE(view_->text(), text);
}

void TextViewTest::selectsAndCopiesTheTextAsGiven()
{
    const QString text = QStringLiteral("first line\r\nsecond line\nthird");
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
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
}

void TextViewTest::reachesTheEndOfAVeryLongLine()
{
    // Far wider than any pixel coordinate Qt's own text layout can reach.
    QString line;
    for (int i = 0; i < 1'000'000; ++i)
        line += QStringLiteral("ab ");
    line += QStringLiteral("END");
    view_->setText(line + QStringLiteral("\r\nnext"));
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
    view_->setText(QStringLiteral("MMMMMMMM\r\n\r\nWWWWWWWW"));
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
    view_->setText(text);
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
