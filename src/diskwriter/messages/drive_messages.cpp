/*
 * Puts into words why a drive letter leads to no usable target, or why the lock folder and its
 * files cannot be used. noDrive() rounds off a whole sentence, while lockReason() leaves a bare
 * clause for lockRefused() or recordRefused() to set into theirs. A clause takes two calls: a
 * function such as lockFileNamed() turns a path into a subject, and a refusal such as hardLinked()
 * adds what is wrong with it, so the same predicates serve folder, lock file and record file. No
 * state is kept.
 */
#include "diskwriter/messages/drive_messages.h"

#include "cd/ansi_text.h"

#include <QStringList>

#include <sys/stat.h>

namespace {

// The mapping's refusals all stop before anything is written.
Refusal noDrive(const QString& sentence)
{
    // The addition begins with a blank, so `sentence` has to end in its own full stop and no
    // blank.
    return {Outcome::NoDrive, sentence + QStringLiteral(" Nothing was written.")};
}

// The clause carries no full stop: lockRefused() and recordRefused() set it before ". Remove it".
// They take only its message and name the outcome themselves.
Refusal lockReason(const QString& clause)
{
    return {Outcome::TargetRefused, clause};
}

QString reasonOf(ReadError error)
{
    switch (error) {
    case ReadError::NoPermission:
        return QStringLiteral("permission denied");
    case ReadError::NotRegular:
        return QStringLiteral("it is not a regular file");
    case ReadError::TooLarge:
        return QStringLiteral("it is too large to be a settings file");
    // Also catches a ReadError added later, which then reads as a plain read error.
    default:
        return QStringLiteral("read error");
    }
}

// What a file of `mode` is, when it is neither a block device nor a
// regular file ("a folder").
QString kindOf(unsigned mode)
{
    // The test looks at the file type bits, so `mode` must be the whole st_mode: bare permission
    // bits such as 0755 match no test and end as "a special file".
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    // A socket ends here, for one. So would a block device or a regular file, which the caller has
    // to rule out first.
    return QStringLiteral("a special file");
}

QString failedStep(drive_messages::FileStep step)
{
    using drive_messages::FileStep;
    switch (step) {
    case FileStep::Open:
        return QStringLiteral("cannot be opened");
    case FileStep::Make:
        return QStringLiteral("cannot be made");
    case FileStep::Read:
        return QStringLiteral("cannot be read");
    case FileStep::Write:
        return QStringLiteral("cannot be written");
    case FileStep::PutInPlace:
        return QStringLiteral("cannot be put in place");
    case FileStep::Lock:
        return QStringLiteral("cannot be locked");
    }
    return {};
}

} // namespace

QString driveName(char drive)
{
    return QString(QLatin1Char(drive)) + QLatin1Char(':');
}

namespace drive_messages {

Refusal settingsUnreadable(const QByteArray& path, ReadError error)
{
    // Both texts go in with one arg() call: a "%2" inside the path then stays text, where a second
    // call would fill it in.
    return noDrive(
        QStringLiteral("The settings file %1 cannot be read (%2).").arg(ansiToDisplay(path), reasonOf(error)));
}

Refusal mappedToNothing(char drive)
{
    return noDrive(
        QStringLiteral("diskwriter.ini maps drive %1 to nothing (its value is empty).").arg(driveName(drive)));
}

Refusal mappedToUnusable(char drive, const QByteArray& path, unsigned mode)
{
    return noDrive(
        QStringLiteral("diskwriter.ini maps drive %1 to %2, which is %3, neither a block device nor a regular file.")
            .arg(driveName(drive), ansiToDisplay(path), kindOf(mode)));
}

Refusal noSuchDevice(char drive, const QByteArray& path)
{
    return noDrive(QStringLiteral("There is no device %1, to which diskwriter.ini maps drive %2. "
                                  "Check the device's name.")
                       .arg(ansiToDisplay(path), driveName(drive)));
}

Refusal mappedFolderMissing(char drive, const QByteArray& path)
{
    return noDrive(QStringLiteral("diskwriter.ini maps drive %1 to %2, but its folder does not exist.")
                       .arg(driveName(drive), ansiToDisplay(path)));
}

Refusal mapsNoDrive(char drive)
{
    return noDrive(QStringLiteral("diskwriter.ini maps no drive at all (there is no A= or B= under [DRIVES]), "
                                  "so it is not clear what drive %1 stands for. Map the drive in it, or "
                                  "remove the file to use the floppy drives.")
                       .arg(driveName(drive)));
}

Refusal noFloppyDrive(char drive, const QByteArray& builtIn, bool mayAppear)
{
    // With `mayAppear` plugging in a drive is enough. Without it a USB drive counts only with a
    // diskette in it, so the other sentence asks for the diskette first.
    if (mayAppear) {
        return noDrive(QStringLiteral("No floppy drive was found for drive %1 (there is no %2 and no USB floppy "
                                      "drive). Plug in a USB floppy drive, or map the drive in diskwriter.ini.")
                           .arg(driveName(drive), ansiToDisplay(builtIn)));
    }
    return noDrive(QStringLiteral("No floppy drive was found for drive %1 (there is no %2 and no USB floppy drive "
                                  "with a diskette in it). Insert the diskette first, or map the drive in "
                                  "diskwriter.ini.")
                       .arg(driveName(drive), ansiToDisplay(builtIn)));
}

Refusal severalUsbDrives(char drive, const QByteArrayList& nodes)
{
    QStringList names;
    for (const QByteArray& node : nodes)
        names.append(ansiToDisplay(node));
    return noDrive(QStringLiteral("Several USB floppy drives are attached (%1), so drive %2 is not clear. "
                                  "Map the drive in diskwriter.ini.")
                       .arg(names.join(QStringLiteral(", ")), driveName(drive)));
}

QString lockFolderNamed(const QByteArray& path)
{
    return QStringLiteral("the lock folder %1").arg(ansiToDisplay(path));
}

QString lockFileNamed(const QByteArray& path)
{
    return QStringLiteral("the lock file %1").arg(ansiToDisplay(path));
}

QString recordFileNamed(const QByteArray& path)
{
    return QStringLiteral("the record file %1").arg(ansiToDisplay(path));
}

Refusal notExamined(const QString& named, int error)
{
    // `error` must be the value saved at the failure: qt_error_string() would look up the current
    // errno only for -1, and other calls may have changed that by now.
    return lockReason(QStringLiteral("%1 cannot be examined (%2)").arg(named, qt_error_string(error)));
}

Refusal notAFolder(const QString& named)
{
    return lockReason(QStringLiteral("%1 is not a folder").arg(named));
}

Refusal notARegularFile(const QString& named)
{
    return lockReason(QStringLiteral("%1 is not a regular file").arg(named));
}

Refusal hardLinked(const QString& named)
{
    return lockReason(QStringLiteral("%1 has other names as well (hard links)").arg(named));
}

Refusal ofAnotherUser(const QString& named)
{
    return lockReason(QStringLiteral("%1 belongs to another user").arg(named));
}

Refusal isASymbolicLink(const QString& named)
{
    return lockReason(QStringLiteral("%1 is a symbolic link").arg(named));
}

Refusal openToOthers(const QString& named, unsigned mode)
{
    // Octal, at least four digits, filled with zeros: 0755 shows as "0755" and 0070 as "0070".
    // File type bits left in `mode` would show as further digits in front.
    return lockReason(QStringLiteral("%1 has mode %2, where only its owner may use it (mode 0700)")
                          .arg(named)
                          .arg(mode, 4, 8, QLatin1Char('0')));
}

Refusal keepsChanging(const QString& named)
{
    return lockReason(QStringLiteral("%1 keeps changing").arg(named));
}

Refusal stepFailed(const QString& named, FileStep step, int error)
{
    // Subject, predicate and reason make up the clause, as in "the lock file /x cannot be opened
    // (Permission denied)".
    return lockReason(QStringLiteral("%1 %2 (%3)").arg(named, failedStep(step), qt_error_string(error)));
}

} // namespace drive_messages
