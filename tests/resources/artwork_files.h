#pragma once

#include <QByteArray>
#include <QString>

// The committed artwork in the source tree's resources/ folder.
QString resourcesDir();
QByteArray readResourceFile(const QString& name);
