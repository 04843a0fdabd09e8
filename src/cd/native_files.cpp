/*
 * Joins and splits paths and asks the file system about them, with the bytes passed on unconverted
 * on Unix and through Qt's file name encoding elsewhere. The queries report no errors: a failed
 * one reads as false, an empty list or an empty path.
 */
#include "cd/native_files.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDir>
#include <QFile>
#include <QFileInfo>
#endif

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

QByteArray joinedPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

PathParts splitPath(const QByteArray& path)
{
    QByteArray clean = path;
    // The size check keeps the root from being chopped to nothing: "///" ends as "/".
    while (clean.size() > 1 && clean.endsWith('/'))
        clean.chop(1);
    const qsizetype slash = clean.lastIndexOf('/');
    if (slash < 0)
        return {{}, clean};
    // For "/c" the slash is at 0 and left(0) would be empty, which stands for a bare name, so the
    // root is given explicitly.
    return {slash == 0 ? QByteArray("/") : clean.left(slash), clean.mid(slash + 1)};
}

QByteArray currentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // On a POSIX system string() is the path's own bytes.
    return error ? QByteArray() : QByteArray::fromStdString(folder.string());
}

#ifdef Q_OS_UNIX
bool pathExists(const QByteArray& nativePath)
{
    struct stat info {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return ::stat(nativePath.constData(), &info) == 0;
}

bool isFolder(const QByteArray& nativePath)
{
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QByteArrayList folderEntries(const QByteArray& folder)
{
    QByteArrayList names;
    // The folder is closed on every return; unique_ptr does not call closedir for a null pointer.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        // The name is copied because the next readdir may overwrite the entry.
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
#else
bool pathExists(const QByteArray& nativePath)
{
    return QFileInfo::exists(QFile::decodeName(nativePath));
}

bool isFolder(const QByteArray& nativePath)
{
    return QFileInfo(QFile::decodeName(nativePath)).isDir();
}

QByteArrayList folderEntries(const QByteArray& folder)
{
    QByteArrayList names;
    const QDir dir(QFile::decodeName(folder));
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        names.append(QFile::encodeName(entry));
    // QDir sorted the names as text, and their encoded bytes may order differently.
    std::sort(names.begin(), names.end());
    return names;
}
#endif
