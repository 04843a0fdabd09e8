/*
 * Makes a temporary folder the process's current directory for the object's lifetime; nested
 * objects must go in reverse order, or the wrong directory is restored.
 */
#include "scratch_cd.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testing {

ScratchCd::ScratchCd() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

ScratchCd::~ScratchCd()
{
    // Leaves the folder first, so that it is not the current directory while being removed.
    QDir::setCurrent(previous_);
    removeFolderTree(dir_.path());
}

QString ScratchCd::write(const QString& relativePath, const QByteArray& bytes) const
{
    const QString full = QDir(dir_.path()).filePath(relativePath);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(full));
    file.write(bytes);
    return full;
}

} // namespace testing
