/*
 * Turns what happened in a run into the WriteResult that ends it, and each stage on the way into
 * the line shown meanwhile. A result pairs an Outcome with whole sentences, whose last word on the
 * diskette is either fixed in the text or handed in as `aftermath`. System errors come in as errno
 * values, and the same value can mean different things for a device and for a file, or before and
 * after the opening, so openFailure(), writeFailure() and readBackFailure() each sort them anew.
 * Where the disk service refused, openFailure() leaves the answer to refusedByService(). Nothing
 * here keeps state between calls.
 */
#include "diskwriter/messages/failure_messages.h"

#include "cd/ansi_text.h"
#include "diskwriter/terms/diskette_capacity.h"

#include <QLocale>

#include <cerrno>

// Makes both forms at once, so that they differ only in their first letter: `inSentence` for the
// middle of a sentence, `atStart` for its beginning. "A:" at /dev/fd0 without a description gives
// "drive A: (/dev/fd0)" and "Drive A: (/dev/fd0)".
DriveNames DriveNames::of(const QString& driveName, const QByteArray& targetPath, const QString& description)
{
    // The path is shown only for want of a description. shownTarget() chooses the same way, so the
    // stage lines and the results name one target alike.
    const QString target = description.isEmpty() ? ansiToDisplay(targetPath) : description;
    return {QStringLiteral("drive %1 (%2)").arg(driveName, target),
            QStringLiteral("Drive %1 (%2)").arg(driveName, target)};
}

QString positionOf(qint64 offset, qint64 size)
{
    constexpr qint64 sectorSize = 512;
    // Bytes count from 0 and sectors from 1: offset 1024 of 737280 bytes is "byte 1024 (sector 3
    // of 1440)". The number of sectors is rounded up, so that a last sector filled in part counts
    // too: 1000 bytes make 2.
    return QStringLiteral("byte %1 (sector %2 of %3)")
        .arg(offset)
        .arg(offset / sectorSize + 1)
        .arg((size + sectorSize - 1) / sectorSize);
}

// Takes the place of a positionOf() text where the failure belongs to no single byte. It reads on
// after "at", as in "failed at a flush to the diskette".
QString flushPosition()
{
    return QStringLiteral("a flush to the diskette");
}

QString serviceSentNoDescriptor()
{
    return QStringLiteral("the disk service sent no file descriptor");
}

// Whole sentences with no blank before or after, shared by refusedByService() and
// unmountRefused(), which each put the blank in themselves.
QString noAgentAdvice()
{
    return QStringLiteral("Start the writer from your desktop session, where a dialog asks for the password, or "
                          "in a terminal, where polkit's text agent (pkttyagent) asks for it: the writer starts "
                          "that agent itself when its standard input is a terminal. Or have an administrator allow "
                          "you to open devices (the polkit action org.freedesktop.udisks2.open-device).");
}

namespace {

// Whether joining the group that owns a device node gives a user that
// drive and little else: never root's own group, nor "disk", whose members
// may read and write every disk of the machine.
bool groupToJoin(const QByteArray& group)
{
    // An empty name counts as no group to join, since the advice would otherwise print an adduser
    // command without its group.
    return !group.isEmpty() && group != "root" && group != "disk";
}

// The reason in udisks2's own words, in brackets; nothing without one.
QString inBrackets(const QString& detail)
{
    // The blank belongs to the brackets, so "%1" can stand right behind a word: "not accepted%1."
    // becomes "not accepted (detail)." or just "not accepted."
    return detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
}

// The disk service was asked to open the drive, and polkit said no: the
// message says which way, since each wants something else of the user.
// None suggests the groups "root" or "disk", which give away every disk of
// the machine (and more) for one drive.
WriteResult refusedByService(const OpenResult& opened, const DriveNames& drive)
{
    // Ends in a colon and a blank, so what each case adds has to go on in lower case.
    const QString start = QStringLiteral("The writer was not allowed to use %1: ").arg(drive.inSentence);
    const QString detail = inBrackets(opened.serviceDetail);
    const QString nothing = QStringLiteral(" Nothing was written.");
    // openFailure() comes here only with a refusal set. The fallback keeps the function defined
    // without one, and then gives the policy's plain no.
    switch (opened.serviceRefusal.value_or(ServiceAnswer::NotAllowed)) {
    // The only answer whose sentence leaves out the service's own words: that the question was
    // closed says it all.
    case ServiceAnswer::Dismissed:
        return {Outcome::NotAllowed,
                start
                    + QStringLiteral("no password was given: the question for it was closed without one. Start the "
                                     "writer again and give an administrator's password when it is asked for.")
                    + nothing};
    case ServiceAnswer::NotAccepted:
        return {Outcome::NotAllowed,
                start
                    + QStringLiteral("the password was not accepted%1. Start the writer again and give an "
                                     "administrator's password when it is asked for.")
                          .arg(detail)
                    + nothing};
    // Here a wrong password and a closed question cannot be told apart, so the sentence names both
    // rather than blame the user for one.
    case ServiceAnswer::Unanswered:
        return {Outcome::NotAllowed,
                start
                    + QStringLiteral("no password that the system accepts was given%1: either the password was "
                                     "wrong, or the question for it was closed without one. Start the writer again "
                                     "and give an administrator's password when it is asked for.")
                          .arg(detail)
                    + nothing};
    // A password could still help here, but nobody is there to ask for it. So the advice is about
    // getting an agent, not about trying again.
    case ServiceAnswer::NoAgent:
        return {Outcome::NotAllowed, start
                                         + QStringLiteral("the system's policy asks for a password first, and no "
                                                          "authentication agent runs in this session to ask for it%1. ")
                                               .arg(detail)
                                         + noAgentAdvice() + nothing};
    // These share the text below the switch. With each value listed and no default, a compiler
    // that checks switches over enums can point out an answer added later.
    case ServiceAnswer::NotAllowed:
    case ServiceAnswer::Done:
    case ServiceAnswer::Failed:
    case ServiceAnswer::Abandoned:
        break;
    }
    // Left without its full stop, because a second way out may still follow. The stop is added at
    // the return, whether or not it did.
    QString message = start
                      + QStringLiteral("the system's policy does not let the disk service open it for you%1, even "
                                       "with a password. Have an administrator allow you to open devices (the polkit "
                                       "action org.freedesktop.udisks2.open-device)")
                            .arg(detail);
    const QByteArray& group = opened.info.groupName;
    if (groupToJoin(group)) {
        // One arg() call fills both places of "%1": the group "floppy" appears in the quotes and
        // again in the adduser command.
        message += QStringLiteral(" or add you to the group \"%1\" (sudo adduser $USER %1, then log in again)")
                       .arg(ansiToDisplay(group));
    }
    return {Outcome::NotAllowed, message + QLatin1Char('.') + nothing};
}

} // namespace

// `touched` has to be true as soon as a byte may have reached the diskette, since false promises
// the user that it is unchanged.
QString aftermathOf(bool touched)
{
    return touched ? QStringLiteral("The diskette is incomplete and will not boot.")
                   : QStringLiteral("Nothing was written.");
}

namespace {

// For refusals met before the writing starts, which is what makes the fixed ending true.
// `sentence` brings its own full stop.
WriteResult imageRefused(const QString& sentence)
{
    return {Outcome::ImageRefused, sentence + QStringLiteral(" Nothing was written.")};
}

} // namespace

WriteResult imageMissing(const QString& imageName)
{
    return imageRefused(QStringLiteral("The image file %1 does not exist.").arg(imageName));
}

WriteResult imageNotAFile(const QString& imageName)
{
    return imageRefused(QStringLiteral("%1 is not a file, so it cannot be a diskette image.").arg(imageName));
}

WriteResult imageNotPermitted(const QString& imageName)
{
    return imageRefused(QStringLiteral("The image file %1 cannot be read: permission denied.").arg(imageName));
}

WriteResult imageTooLarge(const QString& imageName)
{
    // The limit is taken from the capacity table's constant, so the sentence follows when that
    // changes.
    return imageRefused(QStringLiteral("The image file %1 is larger than any diskette (at most %2).")
                            .arg(imageName, diskette::capacityName(diskette::largestCapacity)));
}

WriteResult imageUnreadable(const QString& imageName)
{
    return imageRefused(QStringLiteral("The image file %1 could not be read.").arg(imageName));
}

WriteResult imageNotOfDisketteSize(const QString& imageName, qint64 size)
{
    // The size is given in single bytes, so that an image cut short by a few of them can be
    // recognised.
    return imageRefused(QStringLiteral("The image file %1 holds %2 bytes, which is not the size of a diskette (%3). "
                                       "Only raw diskette images can be written.")
                            .arg(imageName)
                            .arg(size)
                            .arg(diskette::standardCapacities()));
}

WriteResult notADiskette(const DriveNames& drive)
{
    return {Outcome::TargetRefused, QStringLiteral("%1 is neither a drive nor a regular file, so it cannot stand for "
                                                   "a diskette. Nothing was written.")
                                        .arg(drive.atStart)};
}

WriteResult largerThanADiskette(const DriveNames& drive, qint64 size)
{
    return {Outcome::TargetRefused, QStringLiteral("%1 holds %2 bytes, more than any diskette. The writer writes only "
                                                   "to diskettes, never to a larger disk. Nothing was written.")
                                        .arg(drive.atStart)
                                        .arg(size)};
}

WriteResult mountedDiskette(const DriveNames& drive, const QByteArray& mountPoint)
{
    return {Outcome::TargetRefused, QStringLiteral("The diskette in %1 is mounted at %2. Unmount it first: the writer "
                                                   "never writes to a mounted diskette. Nothing was written.")
                                        .arg(drive.inSentence, ansiToDisplay(mountPoint))};
}

WriteResult unmountRefused(const DriveNames& drive, const QByteArray& mountPoint, const ServiceUnmount& answer)
{
    // Advice on agents helps only where none was there to ask. For other answers "%4" becomes
    // empty, and its leading blank goes with it, so no gap is left in the sentence.
    const QString agent = answer.answer == ServiceAnswer::NoAgent ? QLatin1Char(' ') + noAgentAdvice() : QString();
    // The outcome, and with it the exit status, tells a refusal of permission from an unmounting
    // that failed for another reason, such as a program still using the diskette.
    return {isRefusal(answer.answer) ? Outcome::NotAllowed : Outcome::TargetRefused,
            QStringLiteral("The diskette in %1 is mounted at %2, and it could not be unmounted (%3). Unmount it "
                           "first: the writer never writes to a mounted diskette.%4 Nothing was written.")
                .arg(drive.inSentence, ansiToDisplay(mountPoint), answer.detail, agent)};
}

WriteResult noDisketteInDrive(const DriveNames& drive)
{
    return {Outcome::NoDiskette,
            QStringLiteral("There is no diskette in %1. Insert one and try again. Nothing was written.")
                .arg(drive.inSentence)};
}

WriteResult fileNotADisketteImage(const DriveNames& drive, qint64 size)
{
    return {Outcome::TargetRefused,
            QStringLiteral("%1 is a file of %2 bytes, not the size of a diskette image (%3), so it does not stand for "
                           "a diskette and is left alone. Nothing was written.")
                .arg(drive.atStart)
                .arg(size)
                .arg(diskette::standardCapacities())};
}

WriteResult imageDoesNotFit(const QString& imageName, qint64 imageSize, const DriveNames& drive, qint64 capacity)
{
    return {Outcome::TargetRefused,
            QStringLiteral("The image %1 (%2) does not fit on the diskette in %3, which holds %4. Nothing was written.")
                .arg(imageName, diskette::capacityName(imageSize), drive.inSentence, diskette::capacityName(capacity))};
}

QString unmountedNotice(const DriveNames& drive, const QByteArrayList& mountPoints)
{
    QStringList points;
    for (const QByteArray& point : mountPoints)
        points.append(ansiToDisplay(point));
    // A whole sentence without a blank at its end: writingAfter() and verified() put that in when
    // they set a notice before their own text. Several mount points are joined, as in "/a, /b".
    return QStringLiteral("The diskette in %1 was unmounted from %2 so that it could be written.")
        .arg(drive.inSentence, points.join(QStringLiteral(", ")));
}

WriteResult openFailure(const OpenResult& opened, const DriveNames& drive)
{
    // The service's refusal goes before errno: `error` is not looked at then, as its text would
    // hide what the user can do about the password or the policy.
    if (opened.serviceRefusal)
        return refusedByService(opened, drive);
    const int error = opened.error;
    const TargetInfo& info = opened.info;
    // Advice about write-protect tabs, groups and administrators fits a device only. A regular
    // file that stands for the drive has to get other words.
    const bool device = info.kind == TargetKind::BlockDevice;
    switch (error) {
    // ENOTDIR means that a part of the path before the last is no folder, so the target is just as
    // absent as with ENOENT.
    case ENOENT:
    case ENOTDIR:
        return {Outcome::NoDrive, QStringLiteral("There is no %1. Nothing was written.").arg(drive.inSentence)};
    // ENXIO can come from an empty drive as well as from one that is not there to answer, hence
    // both in the sentence.
    case ENOMEDIUM:
    case ENXIO:
        return {Outcome::NoDiskette,
                QStringLiteral("There is no diskette in %1, or the drive does not answer. Insert a diskette and "
                               "try again. Nothing was written.")
                    .arg(drive.inSentence)};
    // For a device this is the diskette's tab, for a file it is the file system mounted read-only,
    // which no tab changes.
    case EROFS:
        if (device) {
            return {Outcome::WriteProtected,
                    QStringLiteral("The diskette in %1 is write-protected. Slide its write-protect tab to close "
                                   "the window, insert it again and retry. Nothing was written.")
                        .arg(drive.inSentence)};
        }
        return {Outcome::WriteProtected,
                QStringLiteral("%1 is on a read-only file system. Nothing was written.").arg(drive.atStart)};
    case EACCES:
    // The braces end the life of `message` within this case. Without them the later labels would
    // jump over its initialisation, which C++ does not allow.
    case EPERM: {
        QString message = QStringLiteral("You may not write to %1: permission denied.").arg(drive.inSentence);
        // The group that owns the node is the one that gives access:
        // "floppy" for a built-in drive. A USB drive's node usually belongs
        // to "disk", which would give every disk of the machine.
        if (device && groupToJoin(info.groupName)) {
            message += QStringLiteral(" The device belongs to the group \"%1\"; membership of that group gives "
                                      "access (sudo adduser $USER %1, then log in again).")
                           .arg(ansiToDisplay(info.groupName));
        } else if (device) {
            // Reached for a device whose group is "root", "disk" or unknown. The advice then names
            // no group at all. A regular file gets neither of the two hints.
            message += QStringLiteral(" Ask an administrator to write the diskette for you, or to give you "
                                      "access to this drive alone.");
        }
        // Words from the service without a refusal mean that it was tried and failed in some other
        // way. They are added to the node's own error, not put in its place.
        if (!opened.serviceDetail.isEmpty()) {
            message += QStringLiteral(" The disk service could not open it either: %1.").arg(opened.serviceDetail);
        }
        return {Outcome::PermissionDenied, message + QStringLiteral(" Nothing was written.")};
    }
    case EBUSY:
        return {Outcome::DeviceBusy,
                QStringLiteral("%1 is busy: another program has it open or mounted. Close that program or "
                               "unmount the diskette, then try again. Nothing was written.")
                    .arg(drive.atStart)};
    // Any other error keeps the system's own text, so that it can still be looked up.
    default:
        return {Outcome::WriteError, QStringLiteral("%1 cannot be opened for writing: %2. Nothing was written.")
                                         .arg(drive.atStart, qt_error_string(error))};
    }
}

// Sorts an error met after the target was opened, so the same errno can read otherwise than in
// openFailure(). `where` follows the word "at", and `aftermath` is a whole sentence that closes
// the message.
WriteResult writeFailure(int error, const QString& where, const DriveNames& drive, bool file, const QString& aftermath)
{
    // For a file a lack of room is the fault of the file system that holds it, and making room
    // helps. This must come before the switch, whose ENOSPC case speaks of a diskette that came to
    // its end.
    if (file && (error == ENOSPC || error == EDQUOT)) {
        return {Outcome::WriteError,
                QStringLiteral("The file system that holds the file for %1 is full (at %2): %3. Make room on it "
                               "and try again. %4")
                    .arg(drive.inSentence, where, qt_error_string(error), aftermath)};
    }
    // A device that was opened for writing and then answers EPERM or EACCES is taken as
    // write-protected. For a file the two keep their own meaning and go to the default case.
    const bool refused = error == EROFS || (!file && (error == EPERM || error == EACCES));
    // Folds the three errors into one label: EACCES from a device is switched on as EROFS, EACCES
    // from a file stays EACCES.
    switch (refused ? EROFS : error) {
    case EROFS:
        return {Outcome::WriteProtected,
                QStringLiteral("The diskette in %1 is write-protected (found at %2). Slide its write-protect "
                               "tab to close the window and retry. %3")
                    .arg(drive.inSentence, where, aftermath)};
    // The drive was opened with a diskette in it, so the loss of the medium is told as the
    // diskette taken out, not as an empty drive.
    case ENOMEDIUM:
    case ENXIO:
        return {Outcome::NoDiskette,
                QStringLiteral("The diskette was taken out of %1 at %2. %3").arg(drive.inSentence, where, aftermath)};
    // Only a device comes this far with ENOSPC, since a file's was answered above.
    case ENOSPC:
        return {Outcome::WriteError, QStringLiteral("The diskette in %1 ended at %2, before the image did. %3")
                                         .arg(drive.inSentence, where, aftermath)};
    default:
        return {Outcome::WriteError,
                QStringLiteral("Writing to %1 failed at %2: %3. The diskette may be damaged or not formatted; try "
                               "another one. %4")
                    .arg(drive.inSentence, where, qt_error_string(error), aftermath)};
    }
}

WriteResult driveRemoved(const DriveNames& drive, const QString& imageName, const QString& where, bool verifying,
                         const QString& aftermath)
{
    // While verifying, all bytes had been written already, so `aftermath` is left out and the
    // diskette counts as unchecked, not as incomplete.
    if (verifying) {
        return {Outcome::NoDiskette,
                QStringLiteral("%1 was removed while %2 was being verified on it, at %3. The diskette was written "
                               "but not checked, and it may still boot: plug the drive in again and write it anew.")
                    .arg(drive.atStart, imageName, where)};
    }
    // `aftermath` stands in the middle here, before the advice, so it has to be a whole sentence
    // with its full stop.
    return {Outcome::NoDiskette, QStringLiteral("%1 was removed while %2 was being written to it, at %3. %4 Plug the "
                                                "drive in again and write the diskette anew.")
                                     .arg(drive.atStart, imageName, where, aftermath)};
}

// `error` has three meanings: 0 for cleared, a positive errno value for a clearing that failed,
// and a negative number for one that raised no error but reads back otherwise. Only the first may
// promise that the diskette does not boot.
QString firstSectorCleared(int error)
{
    if (error == 0)
        return QStringLiteral("Its first sector was cleared, so it will not boot.");
    // Negative values are taken out before qt_error_string() is reached: there is no errno behind
    // them, and for -1 it would report whatever error came last.
    if (error < 0) {
        return QStringLiteral("Its first sector could not be cleared (it reads back otherwise), so it may still "
                              "boot: do not start a computer from it.");
    }
    return QStringLiteral("Its first sector could not be cleared (%1), so it may still boot: do not start a "
                          "computer from it.")
        .arg(qt_error_string(error));
}

// No errno is taken, because a short write is not reported as an error: the call simply accepts
// fewer bytes. So the sentence has a position but no reason.
WriteResult shortWrite(const DriveNames& drive, const QString& where, const QString& aftermath)
{
    return {Outcome::WriteError, QStringLiteral("Short write: %1 took no more bytes at %2, before the image ended. %3")
                                     .arg(drive.inSentence, where, aftermath)};
}

// Names no position: a flush covers data handed over by earlier writes, so the byte that failed is
// not known.
WriteResult flushFailure(int error, const DriveNames& drive, const QString& aftermath)
{
    return {Outcome::WriteError,
            QStringLiteral("Writing to %1 failed while flushing it to the diskette: %2. The diskette may be damaged; "
                           "try another one. %3")
                .arg(drive.inSentence, qt_error_string(error), aftermath)};
}

WriteResult writingCancelled(const QString& imageName, const DriveNames& drive, const QString& aftermath)
{
    return {Outcome::Cancelled,
            QStringLiteral("Writing %1 to %2 was cancelled. %3").arg(imageName, drive.inSentence, aftermath)};
}

WriteResult readBackFailure(int error, const QString& where, const DriveNames& drive)
{
    // A diskette taken out says nothing about its quality, so this case leaves out the advice to
    // try another one.
    if (error == ENOMEDIUM || error == ENXIO) {
        return {Outcome::NoDiskette,
                QStringLiteral("The diskette was taken out of %1 while it was being verified, at %2. It may be "
                               "incomplete.")
                    .arg(drive.inSentence, where)};
    }
    return {Outcome::ReadError,
            QStringLiteral("Reading back from %1 failed at %2: %3. The diskette may be damaged; try another one.")
                .arg(drive.inSentence, where, qt_error_string(error))};
}

// The end of the data came without an error, so there is no system text to add.
WriteResult readBackEndedEarly(const QString& where, const DriveNames& drive)
{
    return {Outcome::ReadError,
            QStringLiteral("Reading back from %1 ended early, at %2.").arg(drive.inSentence, where)};
}

WriteResult readBackDiffers(const QString& where, uchar read, uchar expected, const DriveNames& drive)
{
    // `where` is the subject of the second clause, as in "byte 1024 (sector 3 of 1440) reads back
    // as 0x05". Both values are filled to two hexadecimal digits, so 5 shows as 05.
    return {Outcome::Mismatch,
            QStringLiteral("The diskette in %1 does not hold what was written: %2 reads back as 0x%3 instead of 0x%4. "
                           "The diskette may be damaged; try another one.")
                .arg(drive.inSentence, where)
                .arg(read, 2, 16, QLatin1Char('0'))
                .arg(expected, 2, 16, QLatin1Char('0'))};
}

WriteResult verifyingCancelled(const QString& imageName, const DriveNames& drive)
{
    return {Outcome::Cancelled,
            QStringLiteral("Verifying %1 on %2 was cancelled. The diskette was written but not checked.")
                .arg(imageName, drive.inSentence)};
}

// Kept apart from verifyingCancelled(), whose "written but not checked" would conceal that a read
// error had already been met.
WriteResult verifyingCancelledAfterReadError(const QString& imageName, const DriveNames& drive)
{
    return {Outcome::Cancelled,
            QStringLiteral("Verifying %1 on %2 was cancelled after part of the diskette could not be read back.")
                .arg(imageName, drive.inSentence)};
}

WriteResult verified(const QString& notices, const QString& imageName, const DriveNames& drive)
{
    // The blank is added only together with notices, so that without them the message starts with
    // the image's name.
    const QString said = notices.isEmpty() ? QString() : notices + QLatin1Char(' ');
    return {Outcome::Verified, said
                                   + QStringLiteral("%1 was written to %2 and verified: every byte reads back as "
                                                    "written. You can take the diskette out.")
                                         .arg(imageName, drive.inSentence)};
}

WriteResult imageReadFailure(const QString& name, int error, qint64 offset)
{
    // The fixed ending holds only if the image has been read before the first write. A reader that
    // fetched it piece by piece during the writing could not use this message.
    return {Outcome::ImageRefused,
            QStringLiteral("The image file %1 could not be read: reading it failed after %2 bytes: %3. The CD that "
                           "holds it may be damaged or dirty: clean it and try again, or use another copy of the CD. "
                           "Nothing was written.")
                .arg(name)
                .arg(offset)
                .arg(qt_error_string(error))};
}

WriteResult reserveFailure(int error, const DriveNames& drive, const QString& imageSize)
{
    // A lack of room, or a quota used up, is something the user can mend, and is told as a refused
    // target. Other errors count as write errors. Neither takes an `aftermath`, since the size is
    // set aside before any of the image is written.
    if (error == ENOSPC || error == EDQUOT) {
        return {Outcome::TargetRefused,
                QStringLiteral("There is no room for the file for %1: the image needs %2, and the file system that "
                               "would hold it is full (%3). Make room on it and try again. Nothing was written.")
                    .arg(drive.inSentence, imageSize, qt_error_string(error))};
    }
    return {Outcome::WriteError,
            QStringLiteral("The file for %1 cannot be given the image's size (%2): %3. Nothing was written.")
                .arg(drive.inSentence, imageSize, qt_error_string(error))};
}

QString shownTarget(const WriteRequest& request)
{
    return request.targetDescription.isEmpty() ? ansiToDisplay(request.targetPath) : request.targetDescription;
}

// Gives the time alone for a moment on the same day as `now`, and puts the date before it
// otherwise. An invalid `now` gives no day to compare with, so the date is shown then too.
QString shownTime(const QDateTime& at, const QDateTime& now)
{
    // A locale's short format may carry the seconds (the C locale's does):
    // a time a person remembers has none.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // "HH:mm:ss" becomes "HH:mm". A format without ":ss" stays as it is.
    format.remove(QStringLiteral(":ss"));
    // Both moments are brought to local time before their days are compared, because the day
    // depends on the zone: 23:30 UTC is already tomorrow at UTC+1.
    const QDateTime local = at.toLocalTime();
    const QString time = QLocale().toString(local.time(), format);
    // Another day's time alone would read as today's.
    if (now.isValid() && local.date() == now.toLocalTime().date())
        return time;
    return QStringLiteral("%1 %2").arg(QLocale().toString(local.date(), QLocale::ShortFormat), time);
}

namespace {

// "Drive A: still holds DISK0.DSK, written at 10:42. Take it out, insert a
// blank formatted diskette for DISK1.DSK and "
QString stillHoldsAndInsert(const WriteRequest& request, const DriveRecord& record)
{
    // Stops after "and " so that the caller can end it with the step that fits: a new start of the
    // writer, Enter or a click. The time is judged against `recordReadAt`, not the clock, so the
    // text for one request does not change at midnight.
    return QStringLiteral("Drive %1 still holds %2, written at %3. Take it out, insert a blank formatted diskette "
                          "for %4 and ")
        .arg(request.driveName, record.imageName, shownTime(record.writtenAt, request.recordReadAt), request.imageName);
}

// How the user gives Start: a window's button, or a terminal's Enter.
QString startHow(AnswerWay way)
{
    return way == AnswerWay::Typed ? QStringLiteral("press Enter.") : QStringLiteral("click Start.");
}

} // namespace

WriteResult stillHoldsRecorded(const WriteRequest& request, const DriveRecord& record)
{
    WriteResult result{Outcome::DeviceBusy,
                       stillHoldsAndInsert(request, record)
                           + QStringLiteral("start the writer again, or start it with --overwrite to write over "
                                            "it. Nothing was written.")};
    // openFailure() returns DeviceBusy too, for a drive in use. This flag lets a caller tell the
    // two apart without reading the message.
    result.stillHoldsRecorded = true;
    return result;
}

namespace stage_messages {

QString findingDrive(const WriteRequest& request)
{
    // Names no device, unlike authorising() or writing(), since which one it will be is still
    // being found out.
    return QStringLiteral("Looking for the floppy drive for drive %1.").arg(request.driveName);
}

QString authorising(const WriteRequest& request)
{
    return QStringLiteral("Waiting for authorisation to use drive %1 (%2). Give an administrator's password where "
                          "the system asks for it. Nothing has been written yet.")
        .arg(request.driveName, shownTarget(request));
}

QString waitingForDrive(const WriteRequest& request)
{
    return QStringLiteral("Waiting for a floppy drive (drive %1). Plug in a USB floppy drive with a blank formatted "
                          "diskette in it, and %2 will be written to it.")
        .arg(request.driveName, request.imageName);
}

QString waitingForHolder(const WriteRequest& request, const QByteArray& holderImage)
{
    // An empty name means that the holder's image is not known. The bytes are read as UTF-8, not
    // through ansiToDisplay() as paths are.
    const QString holder = holderImage.isEmpty() ? QStringLiteral("another diskette") : QString::fromUtf8(holderImage);
    return QStringLiteral("Waiting for drive %1 to finish writing %2.\n\n"
                          "%3 will be written when the drive is free.")
        .arg(request.driveName, holder, request.imageName);
}

// For the drive that has just become free. Where a record tells what the diskette in it holds,
// notSwapped() names that image and its time instead.
QString askingForDiskette(const WriteRequest& request, AnswerWay way)
{
    return QStringLiteral("Drive %1 is free now. Take out the diskette just written, insert a blank formatted "
                          "diskette for %2 and %3")
        .arg(request.driveName, request.imageName, startHow(way));
}

QString notSwapped(const WriteRequest& request, const DriveRecord& record, AnswerWay way)
{
    return stillHoldsAndInsert(request, record) + startHow(way);
}

QString writing(const WriteRequest& request)
{
    return QStringLiteral("Writing %1 to drive %2 (%3). Do not take the diskette out.")
        .arg(request.imageName, request.driveName, shownTarget(request));
}

QString writingAfter(const QString& notice, const WriteRequest& request)
{
    // Stands in for writing() when there is something to tell first. `notice` has to be a whole
    // sentence, and the warning not to take the diskette out is repeated, as it matters here just
    // as much.
    return notice + QStringLiteral(" Writing %1 now. Do not take the diskette out.").arg(request.imageName);
}

QString verifying(const WriteRequest& request)
{
    return QStringLiteral("Verifying %1 on drive %2 (%3): reading every byte back.")
        .arg(request.imageName, request.driveName, shownTarget(request));
}

QString cancelling()
{
    return QStringLiteral("Cancelling...");
}

} // namespace stage_messages

WriteResult lockRefused(const WriteRequest& request, const Refusal& reason)
{
    // `reason.message` is the subject and what is wrong with it, as in "the lock file /x is a
    // symbolic link", so "Remove it" points at that file or folder. Going on without the lock is
    // no choice here: the result ends the run.
    return {Outcome::TargetRefused,
            QStringLiteral("Drive %1 cannot be locked: %2. Remove it, or set XDG_RUNTIME_DIR to a folder of your own, "
                           "and try again. Without the lock, two writers could write to the drive at once, so "
                           "nothing was written.")
                .arg(request.driveName, reason.message)};
}

WriteResult recordRefused(const WriteRequest& request, const Refusal& reason)
{
    // The same clauses fit as in lockRefused(), but the loss is another one: without the record
    // the writer cannot tell whether the last diskette is still in the drive.
    return {Outcome::TargetRefused,
            QStringLiteral("Drive %1 cannot be checked for the diskette written last: %2. Remove it, or set "
                           "XDG_RUNTIME_DIR to a folder of your own, and try again. Nothing was written.")
                .arg(request.driveName, reason.message)};
}

WriteResult removedWhileWriting(const WriteRequest& request)
{
    const DriveNames names = DriveNames::of(request.driveName, request.targetPath, request.targetDescription);
    // Made from the request alone, with neither position nor aftermath at hand as in
    // driveRemoved(). So it says only that the diskette may be incomplete.
    return {Outcome::NoDiskette, QStringLiteral("%1 was removed while %2 was being written to it. The diskette may be "
                                                "incomplete: plug the drive in again and write it anew.")
                                     .arg(names.atStart, request.imageName)};
}

WriteResult cancelledBeforeStart()
{
    // This and the other cancellations below come before the first write, which is why they can
    // say so without being told an aftermath.
    return {Outcome::Cancelled, QStringLiteral("Cancelled before anything was written.")};
}

WriteResult cancelledWhileFindingDrive(const WriteRequest& request)
{
    return {Outcome::Cancelled,
            QStringLiteral("Cancelled while looking for the floppy drive for drive %1. Nothing was written.")
                .arg(request.driveName)};
}

WriteResult notADeviceNode(const DriveNames& drive)
{
    return {Outcome::TargetRefused, QStringLiteral("%1 is listed as a floppy drive, but it is not a device node, so "
                                                   "the writer does not write to it. Nothing was written.")
                                        .arg(drive.atStart)};
}

WriteResult cancelledWhileWaitingForDrive(const WriteRequest& request)
{
    return {Outcome::Cancelled,
            QStringLiteral("Cancelled while waiting for a floppy drive for drive %1. Nothing was written.")
                .arg(request.driveName)};
}

WriteResult cancelledWhileWaiting(const WriteRequest& request)
{
    return {Outcome::Cancelled,
            QStringLiteral("Cancelled while waiting for drive %1. Nothing was written.").arg(request.driveName)};
}

WriteResult cancelledWhenAsked(const WriteRequest& request)
{
    return {Outcome::Cancelled, QStringLiteral("Cancelled. Nothing was written to drive %1.").arg(request.driveName)};
}

namespace keeper_messages {

QString anotherDrive()
{
    // A bare clause, without capital or full stop, to be set into another sentence, as is the next
    // one.
    return QStringLiteral("the drive there is not the one the password was given for");
}

QString anotherDeviceOpened()
{
    return QStringLiteral("the disk service opened another device");
}

WriteResult keeperLost(const WriteRequest& request, bool writingBegun)
{
    // `writingBegun` picks the ending through aftermathOf(). How far the keeper came is unknown,
    // so false may be passed only when it cannot have begun, since it is told as "Nothing was
    // written."
    return {Outcome::WriteError,
            QStringLiteral("The writer that had the password for drive %1 (%2) ended before it said how writing %3 "
                           "ended. %4")
                .arg(request.driveName, shownTarget(request), request.imageName, aftermathOf(writingBegun))};
}

} // namespace keeper_messages

QString lockFolderPassedOver(const QByteArray& passedOver, const QByteArray& used)
{
    // A notice, not a refusal: the run goes on with the other folder, and the user learns where
    // the locks are now.
    return QStringLiteral("The lock folder %1 belongs to another user, so the writer keeps its locks in %2 instead.")
        .arg(ansiToDisplay(passedOver), ansiToDisplay(used));
}
