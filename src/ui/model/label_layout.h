#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The lines that a label shows for its caption: a new line at each carriage
// return (a CR LF pair or a lone line feed count as one break too), and a
// line wider than the label wrapped at the last space that fits, the space
// itself dropped. A word too long for the label stays on its line and is cut
// off at the label's right edge. The empty line after a caption's final
// carriage return is not a visible line and is not returned.
//
// `advance` measures the width of a piece of text in pixels.
QStringList labelLines(const QString& caption, int width, const std::function<int(QStringView)>& advance);
