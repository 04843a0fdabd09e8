// The sentences the writer says to the user: each whole, each ending as a
// sentence does, and none that sends the user to a group giving away every
// disk of the machine.

#include "diskwriter/messages/drive_messages.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/messages/front_end_messages.h"

#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

// Builds the user-facing texts with sample arguments and judges them by their shape, not against a
// fixed wording, so a sentence may be reworded freely as long as it stays whole. One table holds a
// finished text per row, and one check runs on each; the second table holds group names, and its
// check builds the texts itself. Both draw on the same sample drive and on small builders of
// requests, records and open results. A new message is covered only once a row for it has been
// added to the first table.
class FailureMessagesTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds a table by its name: the slot with the suffix `_data` runs first, and the slot
    // without it then runs once per row. Renaming one of the pair without the other leaves the
    // check with no rows to fetch from.
    void isWholeSentences_data();
    void isWholeSentences();
    void namesOnlyAGroupForTheDrive_data();
    void namesOnlyAGroupForTheDrive();
};

namespace {

// Shared by both tests and never changed. The sample drive has a letter and a device node, so a
// message can use either form.
const DriveNames drive = DriveNames::of(QStringLiteral("A:"), "/dev/fd0");
// 18432 is 36 sectors of 512 bytes, well inside the 1474560 bytes (2880 sectors) of the whole, so
// the text describes a place part way through rather than an edge.
const QString where = positionOf(18432, 1474560);

WriteRequest request()
{
    // The local variable hides the function of the same name for the rest of the body. Only these
    // three fields are filled; the others keep the defaults of WriteRequest.
    WriteRequest request;
    request.targetPath = "/dev/fd0";
    request.imageName = QStringLiteral("DISK1.DSK");
    request.driveName = QStringLiteral("A:");
    return request;
}

DriveRecord record()
{
    // The time is the current one, so a text that shows it differs from run to run. That does no
    // harm here, since the checks look at the form of a sentence and not at its exact words. The
    // 32 bytes of 'x' are filler, not the digest of a real image.
    return {QStringLiteral("DISK0.DSK"), QDateTime::currentDateTime(), 18432, QByteArray(32, 'x')};
}

// An open that failed with `error` on a block device owned by `group`. An empty group stands for a
// node whose group has no known name.
OpenResult deviceOpen(int error, const QByteArray& group)
{
    OpenResult opened;
    opened.error = error;
    opened.info.kind = TargetKind::BlockDevice;
    opened.info.groupName = group;
    return opened;
}

OpenResult refusedOpen(ServiceAnswer answer, const QByteArray& group)
{
    // The error number stays 0: the refusal and its detail carry the failure, so openFailure has
    // to tell this case from a plain errno by serviceRefusal.
    OpenResult opened = deviceOpen(0, group);
    opened.serviceRefusal = answer;
    // The detail has no full stop of its own, so a message that closes with it has to add one to
    // pass the check.
    opened.serviceDetail = QStringLiteral("Not authorized to perform operation");
    return opened;
}

// Adds one row to the table being filled, so the "message" column must have been added before the
// first call. The tag is what a failing run prints, which is why the callers build the error name
// or the variant into it.
void row(const QString& tag, const QString& message)
{
    QTest::newRow(qPrintable(tag)) << message;
}

} // namespace

void FailureMessagesTest::isWholeSentences_data()
{
    QTest::addColumn<QString>("message");

    // The closing text handed to the messages about a write that broke off. Passing the real one,
    // not a placeholder, puts the join between the two texts under the check as well.
    const QString touched = aftermathOf(true);
    const WriteRequest asked = request();
    const QList<int> errors{ENOENT, ENOMEDIUM, EROFS, EACCES, EBUSY, EIO, ENOSPC, ENODEV, EINVAL};
    // Each error gives seven rows: one for the open, two for the write, and one each for the
    // flush, the read-back, the image read and the reservation. The nine errors thus make 63 rows,
    // and one more in the list adds seven.
    for (const int error : errors) {
        // strerrorname_np is a GNU extension that returns the symbol itself, such as "ENOSPC", so
        // tags do not change with the locale as strerror's text would. It returns null for an
        // unknown number, so the list should hold real errno values.
        const QString name = QString::fromLatin1(strerrorname_np(error));
        row(QStringLiteral("open, ") + name, openFailure(deviceOpen(error, "floppy"), drive).message);
        // A target may be an image file or a device, and writeFailure is told which; both variants
        // run for each error, as their wording may differ.
        for (const bool file : {false, true}) {
            row(QStringLiteral("write, %1, %2").arg(name, file ? QStringLiteral("file") : QStringLiteral("device")),
                writeFailure(error, where, drive, file, touched).message);
        }
        row(QStringLiteral("flush, ") + name, flushFailure(error, drive, touched).message);
        row(QStringLiteral("read back, ") + name, readBackFailure(error, where, drive).message);
        row(QStringLiteral("image read, ") + name, imageReadFailure(QStringLiteral("DISK1.DSK"), error, 512).message);
        row(QStringLiteral("reserve, ") + name, reserveFailure(error, drive, QStringLiteral("1.44 MB")).message);
    }
    for (const ServiceAnswer answer : {ServiceAnswer::NotAllowed, ServiceAnswer::NoAgent, ServiceAnswer::NotAccepted,
                                       ServiceAnswer::Dismissed, ServiceAnswer::Unanswered}) {
        row(QStringLiteral("service refusal %1").arg(int(answer)),
            openFailure(refusedOpen(answer, "floppy"), drive).message);
        // "busy" is a bare word without a capital or a full stop, so the message around it has to
        // supply both where they are needed.
        row(QStringLiteral("unmount refused %1").arg(int(answer)),
            unmountRefused(drive, "/media/floppy", {answer, {"/media/floppy"}, QStringLiteral("busy")}).message);
    }
    // Zero, a negative value and a real errno: one of each kind of result. firstSectorCleared
    // returns the text itself, so there is no `.message` here.
    for (const int cleared : {0, -1, EIO})
        row(QStringLiteral("first sector cleared %1").arg(cleared), firstSectorCleared(cleared));

    // 1000 is not even a whole number of 512-byte sectors, so it can be no diskette's size.
    row(QStringLiteral("image not of diskette size"),
        imageNotOfDisketteSize(QStringLiteral("DISK1.DSK"), 1000).message);
    row(QStringLiteral("not a diskette"), notADiskette(drive).message);
    row(QStringLiteral("larger than a diskette"), largerThanADiskette(drive, 1 << 30).message);
    row(QStringLiteral("mounted"), mountedDiskette(drive, "/media/floppy").message);
    row(QStringLiteral("no diskette"), noDisketteInDrive(drive).message);
    row(QStringLiteral("file not an image"), fileNotADisketteImage(drive, 1000).message);
    row(QStringLiteral("not a device node"), notADeviceNode(drive).message);
    // The image, at 1474560 bytes, is exactly twice the 737280 bytes given for the drive.
    row(QStringLiteral("image does not fit"),
        imageDoesNotFit(QStringLiteral("DISK1.DSK"), 1474560, drive, 737280).message);
    // Two mount points here and a single one further down, so that a list and a lone name are both
    // put into words.
    row(QStringLiteral("unmounted"), unmountedNotice(drive, {"/media/floppy", "/mnt"}));
    row(QStringLiteral("no agent"), noAgentAdvice());
    row(QStringLiteral("removed while writing"),
        driveRemoved(drive, QStringLiteral("DISK1.DSK"), where, false, touched).message);
    row(QStringLiteral("removed while verifying"),
        driveRemoved(drive, QStringLiteral("DISK1.DSK"), where, true, touched).message);
    row(QStringLiteral("short write"), shortWrite(drive, where, touched).message);
    row(QStringLiteral("writing cancelled"), writingCancelled(QStringLiteral("DISK1.DSK"), drive, touched).message);
    row(QStringLiteral("read back ended early"), readBackEndedEarly(where, drive).message);
    row(QStringLiteral("read back differs"), readBackDiffers(where, 0x12, 0x34, drive).message);
    row(QStringLiteral("verifying cancelled"), verifyingCancelled(QStringLiteral("DISK1.DSK"), drive).message);
    row(QStringLiteral("verifying cancelled after read error"),
        verifyingCancelledAfterReadError(QStringLiteral("DISK1.DSK"), drive).message);
    // The empty first argument is the case of no notice to put in front. A separator left behind
    // would make the text start with a space or a line break, which fails the check for a capital.
    row(QStringLiteral("verified"), verified(QString(), QStringLiteral("DISK1.DSK"), drive).message);
    row(QStringLiteral("verified after a notice"),
        verified(unmountedNotice(drive, {"/media/floppy"}), QStringLiteral("DISK1.DSK"), drive).message);
    row(QStringLiteral("still holds recorded"), stillHoldsRecorded(asked, record()).message);

    row(QStringLiteral("finding drive"), stage_messages::findingDrive(asked));
    row(QStringLiteral("authorising"), stage_messages::authorising(asked));
    row(QStringLiteral("waiting for drive"), stage_messages::waitingForDrive(asked));
    row(QStringLiteral("waiting for holder"), stage_messages::waitingForHolder(asked, "DISK0.DSK"));
    // With no name for the holder the sentence must do without one; quoting the empty name would
    // leave `""`, which the check rejects.
    row(QStringLiteral("waiting for an unnamed holder"), stage_messages::waitingForHolder(asked, {}));
    for (const AnswerWay way : {AnswerWay::Clicked, AnswerWay::Typed}) {
        const QString how = way == AnswerWay::Clicked ? QStringLiteral("clicked") : QStringLiteral("typed");
        row(QStringLiteral("asking for diskette, ") + how, stage_messages::askingForDiskette(asked, way));
        row(QStringLiteral("not swapped, ") + how, stage_messages::notSwapped(asked, record(), way));
    }
    row(QStringLiteral("writing"), stage_messages::writing(asked));
    row(QStringLiteral("writing after a notice"),
        stage_messages::writingAfter(unmountedNotice(drive, {"/media/floppy"}), asked));
    row(QStringLiteral("verifying"), stage_messages::verifying(asked));
    row(QStringLiteral("cancelling"), stage_messages::cancelling());

    // The inner call names the file and gives the reason as a Refusal, and lockRefused wraps it in
    // the sentence the user sees. The finished whole is what is checked, not the parts.
    row(QStringLiteral("lock refused"),
        lockRefused(asked, drive_messages::stepFailed(drive_messages::lockFileNamed("/run/user/1000/x.lock"),
                                                      drive_messages::FileStep::Make, EACCES))
            .message);
    row(QStringLiteral("record refused"),
        recordRefused(asked,
                      drive_messages::notARegularFile(drive_messages::recordFileNamed("/run/user/1000/x.written")))
            .message);
    row(QStringLiteral("removed while writing, request"), removedWhileWriting(asked).message);
    row(QStringLiteral("cancelled before start"), cancelledBeforeStart().message);
    row(QStringLiteral("cancelled while finding drive"), cancelledWhileFindingDrive(asked).message);
    row(QStringLiteral("cancelled while waiting for drive"), cancelledWhileWaitingForDrive(asked).message);
    row(QStringLiteral("cancelled while waiting"), cancelledWhileWaiting(asked).message);
    row(QStringLiteral("cancelled when asked"), cancelledWhenAsked(asked).message);
    for (const bool begun : {false, true})
        row(QStringLiteral("keeper lost %1").arg(begun), keeper_messages::keeperLost(asked, begun).message);
    row(QStringLiteral("lock folder passed over"), lockFolderPassedOver("/run/user/1000", "/tmp/orvwin-1000"));

    const QString image = QStringLiteral("DISK1.DSK");
    row(QStringLiteral("image missing"), imageMissing(image).message);
    row(QStringLiteral("image not a file"), imageNotAFile(image).message);
    row(QStringLiteral("image not permitted"), imageNotPermitted(image).message);
    row(QStringLiteral("image too large"), imageTooLarge(image).message);
    row(QStringLiteral("image unreadable"), imageUnreadable(image).message);

    using namespace drive_messages;
    row(QStringLiteral("settings unreadable"),
        settingsUnreadable("/cd/diskwriter.ini", ReadError::NoPermission).message);
    row(QStringLiteral("mapped to nothing"), mappedToNothing('A').message);
    // Only the file type bits are set, without permissions. The tag shows them in octal, so
    // S_IFDIR appears as "mapped to unusable 40000". Regular files and block devices are not in
    // the list.
    for (const unsigned mode : {unsigned(S_IFDIR), unsigned(S_IFCHR), unsigned(S_IFIFO), unsigned(S_IFSOCK)})
        row(QStringLiteral("mapped to unusable %1").arg(mode, 0, 8), mappedToUnusable('A', "/cd/x", mode).message);
    row(QStringLiteral("no such device"), noSuchDevice('A', "/dev/sdz").message);
    row(QStringLiteral("mapped folder missing"), mappedFolderMissing('B', "/cd/scratch/DRIVEB.IMG").message);
    row(QStringLiteral("maps no drive"), mapsNoDrive('A').message);
    for (const bool mayAppear : {false, true}) {
        row(QStringLiteral("no floppy drive %1").arg(mayAppear), noFloppyDrive('A', "/dev/fd0", mayAppear).message);
    }
    row(QStringLiteral("several USB drives"), severalUsbDrives('A', {"/dev/sdb", "/dev/sdc"}).message);

    // The lock folder's and its files' reasons, in the sentences that
    // carry them.
    const QByteArray folder = "/run/user/1000";
    const QString lockFile = lockFileNamed(folder + "/x.lock");
    const QString lockFolder = lockFolderNamed(folder);
    // The first six reasons concern the folder and the other seven a file. Their position is their
    // tag, so "reason 6" is notExamined for the lock file; inserting an entry renumbers those
    // after it.
    const QList<Refusal> reasons{notExamined(lockFolder, EIO),
                                 notAFolder(lockFolder),
                                 ofAnotherUser(lockFolder),
                                 openToOthers(lockFolder, 0755),
                                 isASymbolicLink(lockFolder),
                                 stepFailed(lockFolder, FileStep::Open, EACCES),
                                 notExamined(lockFile, EIO),
                                 notARegularFile(lockFile),
                                 hardLinked(lockFile),
                                 ofAnotherUser(lockFile),
                                 isASymbolicLink(recordFileNamed(folder + "/x.written")),
                                 stepFailed(lockFile, FileStep::Lock, ENOLCK),
                                 keepsChanging(lockFile)};
    // Each reason goes through both wrappers, 26 rows in all, because the same reason has to read
    // well inside either sentence.
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        row(QStringLiteral("lock refused, reason %1").arg(i), lockRefused(asked, reasons.at(i)).message);
        row(QStringLiteral("record refused, reason %1").arg(i), recordRefused(asked, reasons.at(i)).message);
    }
    // The steps the list above lacks; Open and Lock are already there.
    for (const FileStep step : {FileStep::Make, FileStep::Read, FileStep::Write, FileStep::PutInPlace})
        row(QStringLiteral("step %1 failed").arg(int(step)),
            recordRefused(asked, stepFailed(lockFile, step, ENOSPC)).message);

    // A usage error's sentence, before the usage that follows it.
    const auto sentence = [](const Refusal& refusal) { return refusal.message.section(QStringLiteral("\n\n"), 0, 0); };
    // `sentence` keeps what stands before the first empty line, and the whole text if there is
    // none. The usage is cut off because a listing has single line breaks, which the check takes
    // for a broken paragraph.
    row(QStringLiteral("unknown option"), sentence(command_messages::unknownOption(QStringLiteral("--fast"))));
    row(QStringLiteral("nothing given"), sentence(command_messages::nothingGiven()));
    row(QStringLiteral("no drive after"), sentence(command_messages::noDriveAfter(QStringLiteral("x.dsk"))));
    row(QStringLiteral("not a drive"), sentence(command_messages::notADrive(QStringLiteral("C:"))));
    row(QStringLiteral("empty image name"), sentence(command_messages::emptyImageName('A')));

    row(QStringLiteral("press Ctrl-C"), terminal_messages::pressCtrlCToCancel());
    row(QStringLiteral("nobody to answer"), terminal_messages::nobodyToAnswer());
    // One answer needs no joining word and two do, so both lengths of the list are tried.
    row(QStringLiteral("ask for one"), terminal_messages::askFor({QStringLiteral("Start")}));
    row(QStringLiteral("ask for two"),
        terminal_messages::askFor({QStringLiteral("Start"), QStringLiteral("Write anyway")}));
    row(QStringLiteral("still cancelling"), terminal_messages::stillCancelling());
}

// Whole: nothing left of a placeholder or an empty argument, no line
// broken inside a paragraph. A sentence:
// it starts with a capital (or with a name spelt as it is: the settings
// file's, a quoted argument) and ends with its full stop (or a question).
void FailureMessagesTest::isWholeSentences()
{
    QFETCH(QString, message);
    // Must come before the test of the first character: front() may not be called on an empty
    // string, and a failed QVERIFY leaves the function at once.
    QVERIFY(!message.isEmpty());
    const bool startsWithName =
        message.startsWith(QLatin1String("diskwriter.ini ")) || message.startsWith(QLatin1Char('"'));
    // isUpper is false for a digit, a space or punctuation too, so a text that opens with a stray
    // separator fails here.
    QVERIFY2(message.front().isUpper() || startsWithName, qPrintable(message));
    QVERIFY2(message.endsWith(QLatin1Char('.')) || message.endsWith(QLatin1Char('?')), qPrintable(message));
    // Paragraphs are apart by an empty line; "..." is an ellipsis.
    static const QRegularExpression unfilled(
        QStringLiteral("%\\d|\\(\\)|\"\"|  | [.,:;]|(?<!\\.)\\.\\.(?!\\.)|(?<!\\n)\\n(?!\\n)|\\n\\n\\n"));
    // The pattern finds an unfilled "%1", empty brackets or quotes, a double space, a space before
    // a punctuation mark, exactly two dots, a lone line break, and three breaks in a row. So
    // "drive ." and "drive.." match while "Wait..." does not, and "\n\n" between paragraphs
    // passes, since each break has the other as its neighbour.
    const QRegularExpressionMatch match = unfilled.match(message);
    // The matched piece is printed before the message, as a double space is hard to spot in a long
    // text.
    QVERIFY2(!match.hasMatch(), qPrintable(match.captured() + QStringLiteral(" in: ") + message));
}

void FailureMessagesTest::namesOnlyAGroupForTheDrive_data()
{
    // `named` says whether the advice to join the group is expected. The last row has no group
    // name at all, where advice would otherwise name an empty group.
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<bool>("named");

    QTest::newRow("floppy") << QByteArray("floppy") << true;
    QTest::newRow("root") << QByteArray("root") << false;
    QTest::newRow("disk") << QByteArray("disk") << false;
    QTest::newRow("none") << QByteArray() << false;
}

// The group that owns the device node is named for the user to join only
// where it gives that drive and little else.
void FailureMessagesTest::namesOnlyAGroupForTheDrive()
{
    QFETCH(QByteArray, group);
    QFETCH(bool, named);
    // Permission can be refused in three ways: by either errno from the open, or by the service,
    // where the errno is 0. The advice must be the same for all three.
    const QStringList messages{openFailure(deviceOpen(EACCES, group), drive).message,
                               openFailure(deviceOpen(EPERM, group), drive).message,
                               openFailure(refusedOpen(ServiceAnswer::NotAllowed, group), drive).message};
    for (const QString& message : messages) {
        // Comparing with `named` checks both directions: the command has to appear for "floppy"
        // and has to be absent for the other groups.
        QCOMPARE(message.contains(QStringLiteral("adduser")), named);
        // The opening quote is part of the search, so a sentence may still use the word "group" in
        // general without counting as naming one.
        QCOMPARE(message.contains(QStringLiteral("group \"")), named);
        // The name is written out because "floppy" is the one row that expects advice. A second
        // such row would need the name taken from `group`.
        if (named)
            QVERIFY2(message.contains(QStringLiteral("\"floppy\"")), qPrintable(message));
    }
}

// Runs with a QCoreApplication, so no display is needed. The .moc include after it is required
// because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(FailureMessagesTest)
#include "failure_messages_test.moc"
