#include "ui/text_view/line_break_count.h"

#include <algorithm>

// Built with the compiler's vectorizer on (see CMakeLists.txt): the loop
// has no branch, so it runs on 16 or 32 bytes at a time.
qsizetype countLineBreaks(QByteArrayView text, qsizetype from, qsizetype to)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Every byte but the text's last has a successor to look at.
    const qsizetype inner = std::min(to, text.size() - 1);
    qsizetype count = 0;
    constexpr qsizetype Stride = 1 << 16;
    for (qsizetype start = from; start < inner; start += Stride) {
        const qsizetype end = std::min(inner, start + Stride);
        unsigned strideCount = 0;
        for (qsizetype i = start; i < end; ++i)
            strideCount += unsigned((bytes[i] == '\n') | ((bytes[i] == '\r') & (bytes[i + 1] != '\n')));
        count += strideCount;
    }
    if (to == text.size() && from < to) {
        const unsigned char last = bytes[to - 1];
        count += last == '\n' || last == '\r';
    }
    return count;
}
