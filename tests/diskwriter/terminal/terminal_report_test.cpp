// The progress as a terminal shows it: one line rewritten in place, padded
// where it got shorter; where the stream is no terminal, a plain line at
// the start of each phase and at each tenth, and never a carriage return.

#include "diskwriter/messages/front_end_messages.h"
#include "diskwriter/terminal/terminal_report.h"

#include <QtTest>

#include <cstdio>

namespace {

struct Step {
    WritePhase phase;
    qint64 done;
};

// What the report wrote to its stream for these steps of a 1440 KB image,
// with a message after them.
QByteArray reported(bool inPlace, const QList<Step>& steps)
{
    FILE* stream = std::tmpfile();
    {
        TerminalReport report(stream, inPlace);
        constexpr qint64 total = 1474560;
        for (const Step& step : steps) {
            report.progress(step.phase,
                            terminal_messages::progressLine(step.phase, QStringLiteral("DISK0.DSK"),
                                                            QStringLiteral("A:"), step.done, total),
                            int(step.done * 100 / total));
        }
        report.message(stream, QStringLiteral("done"));
    }
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(count));
    std::fclose(stream);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(WritePhase)

class TerminalReportTest : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<WritePhase>("phase");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<QString>("line");

        QTest::newRow("start") << WritePhase::Writing << qint64(0)
                               << QStringLiteral("Writing DISK0.DSK to drive A: 0% (0 of 1440 KB)");
        QTest::newRow("on the way, rounded down")
            << WritePhase::Writing << qint64(552959)
            << QStringLiteral("Writing DISK0.DSK to drive A: 37% (539 of 1440 KB)");
        QTest::newRow("verifying") << WritePhase::Verifying << qint64(1474560)
                                   << QStringLiteral("Verifying DISK0.DSK on drive A: 100% (1440 of 1440 KB)");
    }
    void lines()
    {
        QFETCH(WritePhase, phase);
        QFETCH(qint64, done);
        QFETCH(QString, line);
        QCOMPARE(
            terminal_messages::progressLine(phase, QStringLiteral("DISK0.DSK"), QStringLiteral("A:"), done, 1474560),
            line);
    }

    void inPlace()
    {
        // Nothing at 0%: the drive is being opened, and a password may be
        // asked for on the terminal meanwhile.
        const QByteArray bytes = reported(true, {{WritePhase::Writing, 0},
                                                 {WritePhase::Writing, 18432},
                                                 {WritePhase::Writing, 18432},
                                                 {WritePhase::Writing, 1474560},
                                                 {WritePhase::Verifying, 18432}});
        QCOMPARE(bytes, QByteArray("\rWriting DISK0.DSK to drive A: 1% (18 of 1440 KB)"
                                   "\rWriting DISK0.DSK to drive A: 100% (1440 of 1440 KB)\n"
                                   "\rVerifying DISK0.DSK on drive A: 1% (18 of 1440 KB)\n"
                                   "done\n"));
    }

    void paddedWhereShorter()
    {
        // A shorter line covers what is left of the longer one.
        const QByteArray bytes = reported(true, {{WritePhase::Writing, 1474560}, {WritePhase::Writing, 0}});
        QCOMPARE(bytes, QByteArray("\rWriting DISK0.DSK to drive A: 100% (1440 of 1440 KB)"
                                   "\rWriting DISK0.DSK to drive A: 0% (0 of 1440 KB)     \n"
                                   "done\n"));
    }

    void plainAtEachTenth()
    {
        QList<Step> steps;
        for (qint64 done = 0; done <= 1474560; done += 18432)
            steps.append({WritePhase::Writing, done});
        steps.append({WritePhase::Verifying, 0});
        const QByteArray bytes = reported(false, steps);
        QVERIFY(!bytes.contains('\r'));
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 14); // 0% to 100% in tenths, verifying's 0%, "done", and the end
        QCOMPARE(lines.at(0), QByteArray("Writing DISK0.DSK to drive A: 0% (0 of 1440 KB)"));
        QCOMPARE(lines.at(1), QByteArray("Writing DISK0.DSK to drive A: 10% (144 of 1440 KB)"));
        QCOMPARE(lines.at(10), QByteArray("Writing DISK0.DSK to drive A: 100% (1440 of 1440 KB)"));
        QCOMPARE(lines.at(11), QByteArray("Verifying DISK0.DSK on drive A: 0% (0 of 1440 KB)"));
        QCOMPARE(lines.at(12), QByteArray("done"));
    }
};

QTEST_APPLESS_MAIN(TerminalReportTest)
#include "terminal_report_test.moc"
