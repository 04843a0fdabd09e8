#include "cd/cd_path.h"

#include "cd/ansi_text.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDir>
#endif

#include <algorithm>
#include <memory>

namespace {

#ifdef Q_OS_UNIX
// Names are bytes on this file system: test and list them as bytes, so that
// a name that is not valid in the local encoding is still found.
bool exists(const QByteArray& nativePath)
{
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0;
}

bool isFolder(const QByteArray& nativePath)
{
    struct stat info {};
    return ::stat(nativePath.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QList<QByteArray> entriesOf(const QByteArray& folder)
{
    QList<QByteArray> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}
#else
bool exists(const QByteArray& nativePath)
{
    return QFileInfo::exists(QFile::decodeName(nativePath));
}

bool isFolder(const QByteArray& nativePath)
{
    return QFileInfo(QFile::decodeName(nativePath)).isDir();
}

QList<QByteArray> entriesOf(const QByteArray& folder)
{
    QList<QByteArray> names;
    const QDir dir(QFile::decodeName(folder));
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        names.append(QFile::encodeName(entry));
    return names;
}
#endif

QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A name as text, in each encoding it may be written in: the Windows-1252
// of the CD's settings, which decodes every byte, and the local encoding
// where the bytes are valid in it.
QStringList spellingsOf(const QByteArray& name)
{
    QStringList spellings{ansiToDisplay(name)};
    const QString local = QFile::decodeName(name);
    if (QFile::encodeName(local) == name && local != spellings.first())
        spellings.append(local);
    return spellings;
}

bool sameName(const QStringList& wanted, const QByteArray& entry)
{
    for (const QString& spelling : spellingsOf(entry))
        for (const QString& candidate : wanted)
            if (spelling.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The entry of `folder` that `component` names without regard to case,
// preferring the exact spelling; empty when there is none. Where more
// components follow, only a folder will do.
QByteArray matchEntry(const QByteArray& folder, const QByteArray& component, bool mustBeFolder)
{
    const auto usable = [&](const QByteArray& name) {
        const QByteArray path = joined(folder, name);
        return mustBeFolder ? isFolder(path) : exists(path);
    };
    if (usable(component))
        return component;

    const QStringList wanted = spellingsOf(component);
    for (const QByteArray& entry : entriesOf(folder.isEmpty() ? QByteArray(".") : folder))
        if (sameName(wanted, entry) && usable(entry))
            return entry;
    return {};
}

} // namespace

std::optional<QByteArray> resolveCdPath(const QByteArray& storedPath)
{
    // A NUL would end the name early for the system, naming another file.
    if (storedPath.isEmpty() || storedPath.contains('\0'))
        return std::nullopt;
    if (exists(storedPath))
        return storedPath;

    QByteArray path = storedPath;
    path.replace('\\', '/');
    QList<QByteArray> components = path.split('/');
    components.removeAll(QByteArray()); // leading, doubled or trailing separators

    QByteArray resolved = path.startsWith('/') ? QByteArray("/") : QByteArray();
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QByteArray& component = components.at(i);
        QByteArray name = component;
        if (component != "." && component != "..") {
            // A folder is wanted where more follows, or the path ends with a separator.
            const bool last = i + 1 == components.size() && !path.endsWith('/');
            name = matchEntry(resolved, component, !last);
            if (name.isEmpty())
                return std::nullopt;
        }
        resolved = joined(resolved, name);
    }
    if (resolved.isEmpty() || !exists(resolved))
        return std::nullopt;
    return resolved;
}
