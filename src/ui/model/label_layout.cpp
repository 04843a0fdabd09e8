#include "ui/model/label_layout.h"

namespace {

QStringView withoutTrailingSpaces(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.first(end);
}

// Appends the lines of one paragraph (text without breaks) to `lines`.
void wrapParagraph(QStringView paragraph, int width, const std::function<int(QStringView)>& advance, QStringList& lines)
{
    QStringView rest = paragraph;
    while (advance(withoutTrailingSpaces(rest)) > width) {
        // The last space at which the text before it still fits.
        qsizetype breakAt = -1;
        for (qsizetype i = rest.indexOf(u' ', 1); i > 0; i = rest.indexOf(u' ', i + 1)) {
            if (advance(withoutTrailingSpaces(rest.first(i))) > width)
                break;
            breakAt = i;
        }
        if (breakAt < 0) {
            // No space fits: the first word overflows on a line of its own.
            breakAt = rest.indexOf(u' ', 1);
            if (breakAt < 0)
                break;
        }
        lines.append(withoutTrailingSpaces(rest.first(breakAt)).toString());
        rest = rest.sliced(breakAt);
        while (!rest.isEmpty() && rest.front() == u' ')
            rest = rest.sliced(1);
    }
    lines.append(withoutTrailingSpaces(rest).toString());
}

} // namespace

QStringList labelLines(const QString& caption, int width, const std::function<int(QStringView)>& advance)
{
    QStringList lines;
    const QStringView text(caption);
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (end == text.size()) {
            // After the final break there is no visible line.
            if (end > start || lines.isEmpty())
                wrapParagraph(text.sliced(start, end - start), width, advance, lines);
            break;
        }
        wrapParagraph(text.sliced(start, end - start), width, advance, lines);
        start = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }
    return lines;
}
