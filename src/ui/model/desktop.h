#pragma once

#include <QByteArray>

// What the windows ask of the desktop besides their own windows. Texts are
// Windows-1252 bytes; paths are native bytes.

// Opens a local file with the desktop's default application for its type.
// False when the desktop has no application that takes it.
bool openWithDefaultApplication(const QByteArray& nativePath);

// Shows a warning with an OK button; the program's windows take no input
// until the user has closed it. Returns at once.
void showWarning(const QByteArray& caption, const QByteArray& text);
