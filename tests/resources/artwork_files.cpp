/*
 * Reads artwork from the source tree named by ORVWIN_SOURCE_DIR; a file that cannot be opened
 * gives an empty array.
 */
#include "artwork_files.h"

#include <QDir>
#include <QFile>

QString resourcesDir()
{
    return QDir(qEnvironmentVariable("ORVWIN_SOURCE_DIR")).filePath(QStringLiteral("resources"));
}

QByteArray readResourceFile(const QString& name)
{
    QFile file(QDir(resourcesDir()).filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
