// Windows-1252 bytes to display text and back.
#include "cd/ansi_text.h"

#include <QTest>

// Checks that ansiToDisplay and displayToAnsi undo each other for every byte value, and that a
// character Windows-1252 cannot hold comes out as a single '?'. The table rows also go through
// nativePathToAnsi as UTF-8, so plain text and paths must give the same bytes.
class AnsiTextTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteComesBack();
    void toAnsi_data();
    void toAnsi();
};

void AnsiTextTest::everyByteComesBack()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    const QString shown = ansiToDisplay(all);
    QCOMPARE(shown.size(), 256);
    // Latin-1 would give U+0080 and U+0093 here and still survive the round trip, so these two
    // lines pin the code page.
    QCOMPARE(shown.at(0x80), QChar(0x20AC)); // the euro sign
    QCOMPARE(shown.at(0x93), QChar(0x201C));
    QCOMPARE(displayToAnsi(shown), all);
}

void AnsiTextTest::toAnsi_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The literal is split because C and D are hex digits: "\x93CD" would be read as one escape.
    QTest::newRow("a curly quote") << QStringLiteral("\u201cCD\u201d")
                                   << QByteArray("\x93"
                                                 "CD\x94");
    QTest::newRow("a character the code page lacks") << QStringLiteral("A\u0100B") << QByteArray("A?B");
    // Two UTF-16 units but one character, so one '?' and not two.
    QTest::newRow("outside the basic plane") << QStringLiteral("A\U0001F4BEB") << QByteArray("A?B");
    // A real 0x1a must stay 0x1a, even beside a character that is replaced by '?'.
    QTest::newRow("the substitute character itself") << QStringLiteral("A\x1a\u0100\x1a") << QByteArray("A\x1a?\x1a");
}

void AnsiTextTest::toAnsi()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(displayToAnsi(text), bytes);
    // A path shows the same way.
    QCOMPARE(nativePathToAnsi(text.toUtf8()), bytes);
}

QTEST_APPLESS_MAIN(AnsiTextTest)
#include "ansi_text_test.moc"
