#include "app/cd_path.h"

#include "ui/model/ansi_text.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#else
#include <QDir>
#endif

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

// The entry of `folder` whose name equals `component` without regard to
// case, preferring an exact match; empty when there is none.
QByteArray matchEntry(const QByteArray& folder, const QByteArray& component)
{
    if (exists(joined(folder, component)))
        return component;

    // A CD's names may arrive in the local encoding or as the original
    // Windows-1252 bytes; accept either spelling.
    const QString wanted = ansiToDisplay(component);
    for (const QByteArray& entry : entriesOf(folder.isEmpty() ? QByteArray(".") : folder)) {
        if (QFile::decodeName(entry).compare(wanted, Qt::CaseInsensitive) == 0
            || ansiToDisplay(entry).compare(wanted, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

std::optional<QByteArray> resolveCdPath(const QByteArray& storedPath)
{
    if (storedPath.isEmpty())
        return std::nullopt;
    if (exists(storedPath))
        return storedPath;

    QByteArray path = storedPath;
    path.replace('\\', '/');

    QByteArray resolved = path.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray& component : path.split('/')) {
        if (component.isEmpty())
            continue; // leading, doubled or trailing separator
        QByteArray name = component;
        if (component != "." && component != "..") {
            name = matchEntry(resolved, component);
            if (name.isEmpty())
                return std::nullopt;
        }
        resolved = joined(resolved, name);
    }
    if (resolved.isEmpty() || !exists(resolved))
        return std::nullopt;
    return resolved;
}
