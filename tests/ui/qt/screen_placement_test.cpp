// A window that would cross the edge of the screen's free area moves just
// far enough to lie inside it; one that fits stays where it was designed.
#include "ui/qt/screen_placement.h"

#include <QTest>

// Runs rows of a window rectangle, a free area and the expected top left corner through the
// placement function and compares the results. A row that moves does so only on the axis where it
// crosses an edge, and the size must come back unchanged. The arithmetic needs no window, so the
// test runs without an application object.
class ScreenPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void placedInside_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("placed");
        const QRect screen(0, 0, 1280, 1024);
        QTest::newRow("fits: stays") << QRect(214, 139, 557, 352) << screen << QPoint(214, 139);
        QTest::newRow("touches the edges: stays") << QRect(0, 0, 1280, 1024) << screen << QPoint(0, 0);
        // The right edge would lie at 428 + 1114 = 1542, so x becomes 1280 - 1114 = 166; y fits
        // and keeps 278.
        QTest::newRow("past the right edge") << QRect(428, 278, 1114, 704) << screen << QPoint(166, 278);
        QTest::newRow("past the bottom edge") << QRect(100, 900, 300, 200) << screen << QPoint(100, 824);
        QTest::newRow("past right and bottom") << QRect(1200, 1000, 300, 200) << screen << QPoint(980, 824);
        QTest::newRow("above and left of it") << QRect(-20, -5, 300, 200) << screen << QPoint(0, 0);
        QTest::newRow("wider than the area: left edges meet") << QRect(300, 10, 1400, 200) << screen << QPoint(0, 10);
        QTest::newRow("taller than the area: top edges meet") << QRect(10, 300, 200, 1100) << screen << QPoint(10, 0);
        QTest::newRow("a panel above the free area")
            << QRect(100, 10, 300, 200) << QRect(0, 30, 1280, 994) << QPoint(100, 30);
        // The area spans x from 1280 to 2560, so the limit is 2560 - 300 = 2260, not a value
        // counted from 0.
        QTest::newRow("a second screen to the right")
            << QRect(2500, 100, 300, 200) << QRect(1280, 0, 1280, 1024) << QPoint(2260, 100);
        QTest::newRow("no screen: stays") << QRect(2500, 100, 300, 200) << QRect() << QPoint(2500, 100);
    }
    void placedInside()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, area);
        QFETCH(QPoint, placed);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the free function.
        const QRect result = ::placedInside(rect, area);
        QCOMPARE(result.topLeft(), placed);
        QCOMPARE(result.size(), rect.size());
    }
};

QTEST_APPLESS_MAIN(ScreenPlacementTest)

#include "screen_placement_test.moc"
