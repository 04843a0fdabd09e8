#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Captions, texts, settings values and documents are 8-bit Windows-1252
// text. They stay bytes in the program and become display text here, one
// character for each byte: 0x80 is the euro sign, 0x93 and 0x94 are curly
// quotes, and the five bytes that code page leaves undefined map to the C1
// control characters of the same value, so no byte is ever lost.
QString ansiToDisplay(QByteArrayView bytes);

// The reverse, for text that a user or the toolkit hands back: characters
// that Windows-1252 cannot hold become '?'; every other one is kept,
// control characters included.
QByteArray displayToAnsi(const QString& text);

// A native path (bytes as the file system gives them, UTF-8 on a desktop)
// as Windows-1252 text for a caption; characters that code page cannot
// hold become '?'.
QByteArray nativePathToAnsi(const QByteArray& nativePath);
