#include "cd/cd_path.h"

#include "cd/ansi_text.h"
#include "cd/native_files.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace {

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
        const QByteArray path = joinedPath(folder, name);
        return mustBeFolder ? isFolder(path) : pathExists(path);
    };
    if (usable(component))
        return component;

    const QStringList wanted = spellingsOf(component);
    for (const QByteArray& entry : folderEntries(folder.isEmpty() ? QByteArray(".") : folder))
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
    if (pathExists(storedPath))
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
        resolved = joinedPath(resolved, name);
    }
    if (resolved.isEmpty() || !pathExists(resolved))
        return std::nullopt;
    return resolved;
}
