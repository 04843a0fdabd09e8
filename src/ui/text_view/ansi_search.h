#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// Finding a text in Windows-1252 bytes without regard to case, as the user
// reads them: two bytes match when the characters they stand for are the
// same under Unicode case folding, so "café" finds "CAFÉ", "ÿ" finds "Ÿ"
// and "œ" finds "Œ", each pair one byte apart or not. The document is
// searched as it is, never converted, with a skip table (Horspool), so a
// search of a large document takes a fraction of a pass over its bytes.
// How a search for the next or the previous place went.
enum class FindResult {
    Found,
    FoundAfterWrapping, // found after going on from the other end of the text
    NotFound
};

class AnsiSearch {
public:
    explicit AnsiSearch(const QString& needle);

    // False for an empty needle, or one with a character that no
    // Windows-1252 byte stands for (nor its case partner): it is found
    // nowhere.
    bool canMatch() const { return canMatch_; }
    qsizetype length() const { return pattern_.size(); }

    // The first match that starts at or after `from` and ends at or before
    // `to`, or -1.
    qsizetype findForward(QByteArrayView text, qsizetype from, qsizetype to) const;
    // The last match that starts at or after `from` and ends at or before
    // `to`, or -1.
    qsizetype findBackward(QByteArrayView text, qsizetype from, qsizetype to) const;

    // The byte that stands for all bytes of the same case-folded character.
    static quint8 foldClass(char byte);

private:
    bool canMatch_ = false;
    QByteArray pattern_;  // the needle's fold classes
    QByteArray reversed_; // the same backwards, for searching backwards
};
