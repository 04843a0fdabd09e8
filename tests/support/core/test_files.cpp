/*
 * Makes patterned image data, writes and reads whole files, and deletes folder trees; failures
 * come back as false or as empty bytes.
 */
#include "test_files.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <ftw.h>
#include <stdio.h>
#endif

QByteArray imageBytes(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // 512 * 131 is a multiple of 256, so without the i / 512 term every sector would be alike.
    // With seed 0, byte 0 is 0 and byte 512 is 7.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 512 * 7 + seed * 29) & 0xff);
    // A shorter image has no bytes 510 and 511 to set.
    if (size >= 512) {
        bytes[510] = char(0x55);
        bytes[511] = char(0xaa);
    }
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void removeFolderTree(const QString& folder)
{
#ifdef Q_OS_UNIX
    // By bytes, deepest first, never following links.
    const auto removeOne = [](const char* path, const struct stat*, int, struct FTW*) {
        ::remove(path);
        // Zero keeps the walk going, even after a removal that failed.
        return 0;
    };
    ::nftw(QFile::encodeName(folder).constData(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
#else
    QDir(folder).removeRecursively();
#endif
}
