#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <initializer_list>

// A label text of several lines: each line, the last one included, followed
// by one carriage return (character 13) and no line feed. An empty line
// makes a blank line between paragraphs.
inline QByteArray multiLineText(std::initializer_list<QByteArrayView> lines)
{
    QByteArray text;
    for (QByteArrayView line : lines) {
        text.append(line);
        text.append('\r');
    }
    return text;
}
