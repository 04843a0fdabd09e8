#pragma once

#include <QByteArrayView>
#include <QString>

// The writer's arguments as the user reads them. On this system a program's
// arguments are in the local encoding (UTF-8): the companion turns the CD's
// Windows-1252 image name into it when it starts the writer, as it does for
// every program it starts. An argument that is not valid in it (a script
// that passed Windows-1252 bytes) is shown as Windows-1252, so that no byte
// is lost. The bytes themselves stay the path: the image is found by them,
// in either spelling (see resolveCdPath).
QString argumentToDisplay(QByteArrayView argument);
