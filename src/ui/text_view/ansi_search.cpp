#include "ui/text_view/ansi_search.h"

#include "ui/text_view/ansi_characters.h"

#include <algorithm>
#include <iterator>

namespace {

// For each byte, the lowest byte whose character folds to the same one.
const std::array<quint8, 256>& foldClasses()
{
    static const std::array<quint8, 256> classes = [] {
        std::array<quint8, 256> table{};
        std::array<char16_t, 256> folded{};
        for (std::size_t byte = 0; byte < 256; ++byte) {
            folded[byte] = ansiCharacter(char(byte)).toCaseFolded().unicode();
            const auto first = std::find(folded.begin(), folded.begin() + std::ptrdiff_t(byte), folded[byte]);
            table[byte] = quint8(first - folded.begin());
        }
        return table;
    }();
    return classes;
}

// The fold class of a character the user typed, or -1 where no byte's
// character folds to the same.
int classOfCharacter(QChar character)
{
    const char16_t folded = character.toCaseFolded().unicode();
    for (int byte = 0; byte < 256; ++byte)
        if (ansiCharacter(char(byte)).toCaseFolded().unicode() == folded)
            return foldClasses()[std::size_t(byte)];
    return -1;
}

// Horspool's search for `pattern` (fold classes) in [first, last), over
// bytes compared by their fold classes: the position of the first match,
// or `last`.
template <typename Iterator>
Iterator horspool(Iterator first, Iterator last, const QByteArray& pattern)
{
    const std::array<quint8, 256>& classes = foldClasses();
    const qsizetype length = pattern.size();
    if (last - first < length)
        return last;
    // How far the pattern may move on when the byte under its last place
    // is of this class.
    std::array<qsizetype, 256> shift;
    shift.fill(length);
    for (qsizetype i = 0; i + 1 < length; ++i)
        shift[quint8(pattern[i])] = length - 1 - i;
    const quint8 lastClass = quint8(pattern[length - 1]);
    for (Iterator at = first; last - at >= length;) {
        const quint8 under = classes[quint8(*(at + (length - 1)))];
        if (under == lastClass) {
            qsizetype i = 0;
            while (i + 1 < length && classes[quint8(*(at + i))] == quint8(pattern[i]))
                ++i;
            if (i + 1 == length)
                return at;
        }
        at += shift[under];
    }
    return last;
}

} // namespace

quint8 AnsiSearch::foldClass(char byte)
{
    return foldClasses()[quint8(byte)];
}

AnsiSearch::AnsiSearch(const QString& needle)
{
    canMatch_ = !needle.isEmpty();
    for (const QChar character : needle) {
        const int foldClass = classOfCharacter(character);
        if (foldClass < 0) {
            canMatch_ = false;
            break;
        }
        pattern_.append(char(foldClass));
    }
    if (!canMatch_)
        pattern_.clear();
    reversed_ = pattern_;
    std::reverse(reversed_.begin(), reversed_.end());
}

qsizetype AnsiSearch::findForward(QByteArrayView text, qsizetype from, qsizetype to) const
{
    if (!canMatch_ || from < 0 || to > text.size() || to - from < length())
        return -1;
    const char* begin = text.data() + from;
    const char* end = text.data() + to;
    const char* found = horspool(begin, end, pattern_);
    return found == end ? -1 : qsizetype(found - text.data());
}

qsizetype AnsiSearch::findBackward(QByteArrayView text, qsizetype from, qsizetype to) const
{
    if (!canMatch_ || from < 0 || to > text.size() || to - from < length())
        return -1;
    const auto begin = std::make_reverse_iterator(text.data() + to);
    const auto end = std::make_reverse_iterator(text.data() + from);
    const auto found = horspool(begin, end, reversed_);
    // A match found backwards ends where the reversed pattern's start is.
    return found == end ? -1 : qsizetype(found.base() - text.data()) - length();
}
