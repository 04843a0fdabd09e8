// Text bound for a terminal: every character a terminal would take as a
// command comes out as a visible escape that does nothing, and everything
// else as it was.
#include "cd/terminal_text.h"

#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LineBreaks)

class TerminalTextTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAreMadeVisible_data();
    void controlsAreMadeVisible();
    void printedTextIsSafe();
    void qtMessagesAreMadeSafe();
};

void TerminalTextTest::controlsAreMadeVisible_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<LineBreaks>("lineBreaks");
    QTest::addColumn<QString>("shown");

    using enum LineBreaks;
    QTest::newRow("a title and a cleared screen in an image name")
        << u"\x1b]0;PWNED\a\x1b[2J.DSK"_s << Shown << u"\\x1b]0;PWNED\\x07\\x1b[2J.DSK"_s;
    QTest::newRow("carriage return, backspace, tab, NUL")
        << QString::fromUtf16(u"ok\rno\bx\ty\0z", 11) << Shown << u"ok\\x0dno\\x08x\\x09y\\x00z"_s;
    QTest::newRow("a line feed in a name")
        << u"DISK0.DSK\ndiskwriter: done"_s << Shown << u"DISK0.DSK\\x0adiskwriter: done"_s;
    QTest::newRow("a line feed of a message")
        << u"Waiting.\n\nPress Ctrl-C.\x1b[A"_s << Kept << u"Waiting.\n\nPress Ctrl-C.\\x1b[A"_s;
    QTest::newRow("DEL and the C1 controls, CSI among them")
        << u"a\x7f\u0080\u009b2J\u009f"_s << Shown << u"a\\x7f\\x80\\x9b2J\\x9f"_s;
    QTest::newRow("direction overrides and isolates, zero-width characters")
        << u"gpj.\u202eexe\u2066\u200b\ufeff"_s << Shown << u"gpj.\\u202eexe\\u2066\\u200b\\ufeff"_s;
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029"_s << Kept << u"a\\u2028b\\u2029"_s;
    QTest::newRow("a tag character beyond the BMP") << u"x\U000E0041"_s << Shown << u"x\\U000e0041"_s;
    QTest::newRow("a surrogate without its pair")
        << QString(QChar(0xd800)) + u"a"_s + QChar(0xdc00) << Shown << u"\\ud800a\\udc00"_s;
    // Text, backslashes of a Windows path and characters beyond ASCII stay.
    QTest::newRow("plain text stays") << u"..\\build\\diskwriter DISKS\\CAFÉ€.DSK A: \U0001F4BE"_s << Shown
                                      << u"..\\build\\diskwriter DISKS\\CAFÉ€.DSK A: \U0001F4BE"_s;
    QTest::newRow("empty") << QString() << Shown << QString();
}

void TerminalTextTest::controlsAreMadeVisible()
{
    QFETCH(QString, text);
    QFETCH(LineBreaks, lineBreaks);
    QFETCH(QString, shown);
    QCOMPARE(terminalSafe(text, lineBreaks), shown);
}

// What reaches the stream: the safe text in UTF-8, then the caller's own
// line end.
void TerminalTextTest::printedTextIsSafe()
{
    FILE* stream = std::tmpfile();
    QVERIFY(stream);
    printToTerminal(stream, u"diskwriter: \x1b[2J\u00e9"_s);
    printToTerminal(stream, u"50%\r"_s, LineBreaks::Shown, "\r");
    std::rewind(stream);
    char buffer[256];
    const size_t count = std::fread(buffer, 1, sizeof buffer, stream);
    std::fclose(stream);
    QCOMPARE(QByteArray(buffer, qsizetype(count)), QByteArray("diskwriter: \\x1b[2J\xc3\xa9\n50%\\x0d\r"));
}

void TerminalTextTest::qtMessagesAreMadeSafe()
{
    // Qt Test's own handler records the message as it arrives there.
    keepQtMessagesTerminalSafe();
    QTest::ignoreMessage(QtWarningMsg, "orvwin: \\x1b]0;PWNED\\x07 cannot be opened\nsecond line");
    qWarning("orvwin: %s cannot be opened\nsecond line", "\x1b]0;PWNED\a");
}

QTEST_GUILESS_MAIN(TerminalTextTest)
#include "terminal_text_test.moc"
