// The two conversions that a Unicode settings file goes through, as
// Windows makes them (the values are Wine's answers; the profile test in
// profile_query/ compares every case of a corpus with Wine itself): UTF-8
// to UTF-16, broken sequences included, and UTF-16 to Windows-1252 with its
// best-fit stand-ins.
#include "cd/windows_ansi.h"
#include "cd/windows_utf8.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks two text conversions row by row: each _data function fills a table of inputs and expected
// results, and Qt Test runs the function of the same name once for each row. One pair feeds bytes
// to windowsUtf8ToUtf16, the other feeds UTF-16 to windowsAnsiOf, and both compare the whole
// result. The rows share no state, so a new case needs only a new row.
class WindowsTextTest : public QObject {
    Q_OBJECT

private slots:
    void decodesUtf8AsWindows_data();
    void decodesUtf8AsWindows();
    void convertsToWindows1252_data();
    void convertsToWindows1252();
};

void WindowsTextTest::decodesUtf8AsWindows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("well formed, one to four bytes")
        << "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"_ba << u"a\u00e9\u20ac\U0001F600"_s;
    QTest::newRow("a lead without its continuation") << "\xc3z"_ba << u"\ufffdz"_s;
    // E2 announces three bytes and 82 is a valid second one, so the two together give a single
    // U+FFFD and the z survives.
    QTest::newRow("a cut three-byte sequence is one") << "\xe2\x82z"_ba << u"\ufffdz"_s;
    QTest::newRow("bytes that lead nothing, one each")
        << "\xc0\x80\xf5\x80\xff"_ba << u"\ufffd\ufffd\ufffd\ufffd\ufffd"_s;
    QTest::newRow("overlong E0 form: two bytes, then one") << "\xe0\x80\x80z"_ba << u"\ufffd\ufffdz"_s;
    QTest::newRow("encoded surrogate: two bytes, then one") << "\xed\xa0\x80z"_ba << u"\ufffd\ufffdz"_s;
    QTest::newRow("beyond U+10FFFF: two bytes, then one each") << "\xf4\x90\x80\x80z"_ba << u"\ufffd\ufffd\ufffdz"_s;
    QTest::newRow("the last character before the surrogates") << "\xed\x9f\xbf"_ba << u"\ud7ff"_s;
    // E2 asks for three bytes but only two are left, so the z is swallowed too; in the row with E2
    // 82 z it is the third byte and stays.
    QTest::newRow("cut by the end: the rest goes with it") << "a\xe2z"_ba << u"a\ufffd"_s;
}

void WindowsTextTest::decodesUtf8AsWindows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(windowsUtf8ToUtf16(bytes), text);
}

void WindowsTextTest::convertsToWindows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ASCII and Latin-1") << u"a\t\u00e9\u00ff\u00a0"_s << "a\t\xe9\xff\xa0"_ba;
    QTest::newRow("the characters of 80 to 9F") << u"\u20ac\u201c\u0160\u0178"_s << "\x80\x93\x8a\x9f"_ba;
    QTest::newRow("the five undefined bytes' controls")
        << u"\u0081\u008d\u008f\u0090\u009d"_s << "\x81\x8d\x8f\x90\x9d"_ba;
    QTest::newRow("other C1 controls") << u"\u0080\u009b"_s << "??"_ba;
    // The expected literal is split before the last A because \xd0A would be read as one longer
    // hexadecimal escape.
    QTest::newRow("best-fit stand-ins") << u"\u0100\u0142\u0110\uff21"_s
                                        << "Al\xd0"
                                           "A"_ba;
    QTest::newRow("no stand-in") << u"\u4e2d\u2260"_s << "??"_ba;
    // Conversion counts UTF-16 units: U+1F600 takes two and the lone DC00 one, hence three
    // question marks.
    QTest::newRow("a pair of surrogates, and lone ones") << u"\U0001F600"_s + QChar(0xDC00) << "???"_ba;
}

void WindowsTextTest::convertsToWindows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(windowsAnsiOf(
                 std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), std::size_t(text.size()))),
             bytes);
}

QTEST_APPLESS_MAIN(WindowsTextTest)
#include "windows_text_test.moc"
