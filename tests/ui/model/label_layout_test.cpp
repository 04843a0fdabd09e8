// How a label breaks its caption into lines: at carriage returns, and at
// the last space that fits. Measured here with one unit per character.
#include "ui/model/label_layout.h"

#include <QTest>

// Needs no application object or screen, since the text is measured by a function that the test
// passes in.
class LabelLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void breaksAndWraps_data();
    void breaksAndWraps();
};

void LabelLayoutTest::breaksAndWraps_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    // Widths count characters, as the measuring function below does.
    QTest::newRow("one line") << "short" << 10 << QStringList{"short"};
    QTest::newRow("a line per carriage return") << "one\rtwo\r" << 10 << QStringList{"one", "two"};
    QTest::newRow("final carriage return adds no visible line") << "one\r" << 10 << QStringList{"one"};
    QTest::newRow("empty lines kept between paragraphs") << "a\r\rb\r" << 10 << QStringList{"a", "", "b"};
    QTest::newRow("CR LF and lone LF break once each") << "a\r\nb\nc" << 10 << QStringList{"a", "b", "c"};
    // "aaa bbb" takes 7 of 8 units and " ccc" would make 11. The space at the break belongs to
    // neither line.
    QTest::newRow("wraps at the last space that fits") << "aaa bbb ccc ddd" << 8 << QStringList{"aaa bbb", "ccc ddd"};
    QTest::newRow("exact fit stays on one line") << "aaa bbbb" << 8 << QStringList{"aaa bbbb"};
    // Nine characters at width 8: the last space is neither measured nor returned.
    QTest::newRow("trailing space does not force a wrap") << "aaa bbbb " << 8 << QStringList{"aaa bbbb"};
    // " bb cc" is 6 units wide, so it breaks at its second space; the first one begins a paragraph
    // and stays.
    QTest::newRow("leading space of a line kept") << "a\r bb cc" << 5 << QStringList{"a", " bb", "cc"};
    QTest::newRow("long word stays whole and overflows") << "abcdefghijk xy" << 5 << QStringList{"abcdefghijk", "xy"};
    QTest::newRow("a slash is no break") << "TCP/IP stacks" << 8 << QStringList{"TCP/IP", "stacks"};
    // Even without text there is one line, an empty one.
    QTest::newRow("empty caption") << "" << 5 << QStringList{""};
    QTest::newRow("lone carriage return") << "\r" << 5 << QStringList{""};
}

void LabelLayoutTest::breaksAndWraps()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    // Stands in for font metrics, so results do not depend on installed fonts.
    const auto oneUnitPerCharacter = [](QStringView text) { return int(text.size()); };
    QCOMPARE(labelLines(caption, width, oneUnitPerCharacter), lines);
}

QTEST_APPLESS_MAIN(LabelLayoutTest)
#include "label_layout_test.moc"
