#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Bytes that stay as they were given, for as long as they are held: there
// is only read access to them. A QByteArray shares its bytes with its
// copies and makes its own copy at the first write access while it shares
// them, so a non-const access to a document whose bytes are also on the
// clipboard would copy the whole document, and leave every view into the
// old bytes (the text view's line index) pointing at memory that the
// clipboard frees when it lets go. Held here, a document can be shared
// freely: each copy handed out costs nothing, and a view into it stays
// valid until the holder is given other bytes.
class FrozenBytes {
public:
    FrozenBytes() = default;
    explicit FrozenBytes(QByteArray bytes) : bytes_(std::move(bytes)) {}

    // A copy that shares the bytes, for the clipboard or a caller.
    const QByteArray& shared() const { return bytes_; }
    QByteArrayView view() const { return bytes_; }
    qsizetype size() const { return bytes_.size(); }
    char operator[](qsizetype index) const { return bytes_.at(index); }

private:
    QByteArray bytes_;
};
