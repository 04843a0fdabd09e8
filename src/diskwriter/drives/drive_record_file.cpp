/*
 * Keeps one small text record per key, turning it into bytes and back. Reading and writing both
 * start by opening the lock folder and then reach the files by name relative to that descriptor,
 * so a refused folder ends either one before a file is touched. Reading tells three results apart:
 * a refusal, no record, and a record. Writing builds the whole record under a second name and
 * gives it the real name as the last step, so a failure before that leaves the earlier record as
 * it was.
 */
#include "diskwriter/drives/drive_record_file.h"

#include "cd/file_descriptor.h"
#include "cd/native_files.h"
#include "diskwriter/drives/lock_folder.h"
#include "diskwriter/messages/drive_messages.h"

#include <QCryptographicHash>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The record is a few short lines: a mark of its layout, the time in
// seconds since 1970 (UTC), the track's length, its digest in hex, and the
// image's name in UTF-8, last, so that it may hold anything.
constexpr char layoutMark[] = "orvwin-diskwriter record 1";
// More than any record the writer makes.
constexpr qsizetype maxRecordSize = 4096;

QByteArray serialized(const DriveRecord& record)
{
    // The name is cut to 2048 bytes, not characters, which leaves the lines before it ample room
    // within the 4096 bytes that read() takes in.
    return QByteArray(layoutMark) + '\n' + QByteArray::number(record.writtenAt.toSecsSinceEpoch()) + '\n'
           + QByteArray::number(record.trackLength) + '\n' + record.trackDigest.toHex() + '\n'
           + record.imageName.toUtf8().left(maxRecordSize / 2);
}

std::optional<DriveRecord> parsed(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // An empty name still makes five parts, because the newline after the digest is followed by an
    // empty one. Empty input makes a single part and is no record.
    if (lines.size() < 5 || lines.at(0) != layoutMark)
        return std::nullopt;
    bool timeOk = false;
    bool lengthOk = false;
    DriveRecord record;
    record.writtenAt = QDateTime::fromSecsSinceEpoch(lines.at(1).toLongLong(&timeOk), Qt::UTC);
    record.trackLength = lines.at(2).toLongLong(&lengthOk);
    record.trackDigest = QByteArray::fromHex(lines.at(3));
    // The name is taken from the raw bytes, not from the fifth part, so newlines inside it
    // survive. The 4 counts the newlines before it: with parts of 26, 10, 6 and 64 bytes it starts
    // at byte 110.
    record.imageName = QString::fromUtf8(
        bytes.mid(lines.at(0).size() + lines.at(1).size() + lines.at(2).size() + lines.at(3).size() + 4));
    if (!timeOk || !lengthOk || record.trackLength <= 0
        || record.trackDigest.size() != QCryptographicHash::hashLength(QCryptographicHash::Sha256))
        return std::nullopt;
    return record;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    // One write may take fewer bytes than asked, so each round goes on from what is done.
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

DriveRecordFile::DriveRecordFile(QByteArray folder, const QByteArray& key)
    : folder_(std::move(folder)), name_("orvwin-diskwriter-" + key + ".written"), path_(joinedPath(folder_, name_))
{
}

OrRefusal<std::optional<DriveRecord>> DriveRecordFile::read() const
{
    const OrRefusal<FileDescriptor> folder = openLockFolder(folder_);
    if (!folder.ok())
        return folder.refusal();
    const QString named = drive_messages::recordFileNamed(path_);
    const FileDescriptor file(::openat(folder->get(), name_.constData(), O_RDONLY | ownFileOpenFlags));
    if (!file.isOpen()) {
        // Only a missing file means that nothing was recorded; any other failure to open is a
        // refusal.
        if (errno != ENOENT)
            return ownFileOpenProblem(errno, named, drive_messages::FileStep::Read);
        return std::optional<DriveRecord>();
    }
    if (std::optional<Refusal> problem = ownFileProblem(file.get(), named))
        return *std::move(problem);
    QByteArray bytes(maxRecordSize, Qt::Uninitialized);
    // A failed read leaves no bytes, which parsed() turns into no record rather than a refusal.
    const ssize_t got = ::pread(file.get(), bytes.data(), size_t(bytes.size()), 0);
    bytes.resize(got > 0 ? qsizetype(got) : 0);
    return parsed(bytes);
}

std::optional<Refusal> DriveRecordFile::write(const DriveRecord& record) const
{
    const OrRefusal<FileDescriptor> folder = openLockFolder(folder_);
    if (!folder.ok())
        return folder.refusal();
    // A new file of the writer's own: one left by a writer that was killed
    // while writing it goes first (the name, never what it points to).
    const QByteArray fresh = name_ + ".new";
    ::unlinkat(folder->get(), fresh.constData(), 0);
    // With O_EXCL the open fails if the name has come back since the unlink, instead of using what
    // lies there.
    const FileDescriptor file(
        ::openat(folder->get(), fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | ownFileOpenFlags, 0600));
    const QString named = drive_messages::recordFileNamed(joinedPath(folder_, fresh));
    if (!file.isOpen())
        return ownFileOpenProblem(errno, named, drive_messages::FileStep::Make);
    if (!writeAll(file.get(), serialized(record))) {
        // Saved first, as the unlink may overwrite errno.
        const int error = errno;
        ::unlinkat(folder->get(), fresh.constData(), 0);
        return drive_messages::stepFailed(named, drive_messages::FileStep::Write, error);
    }
    if (::renameat(folder->get(), fresh.constData(), folder->get(), name_.constData()) != 0) {
        const int error = errno;
        ::unlinkat(folder->get(), fresh.constData(), 0);
        return drive_messages::stepFailed(named, drive_messages::FileStep::PutInPlace, error);
    }
    return std::nullopt;
}
