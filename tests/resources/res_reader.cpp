/*
 * Reads compiled resource files and the version records inside them. parseResFile splits the file
 * into resources, findResource picks one by number, and parseVersionInfo turns the data of a
 * version resource into a tree of blocks by way of the recursive parseBlock. Each level checks its
 * stated lengths against the data, and a failure at any depth discards the whole result.
 */
#include "res_reader.h"

#include "binary_reader.h"

namespace {

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
qsizetype alignUp(qsizetype at)
{
    return (at + 3) & ~qsizetype(3);
}

// A zero-terminated UTF-16 string; `at` moves past its terminator.
QString readUtf16(const QByteArray& bytes, qsizetype& at)
{
    QString s;
    while (at + 2 <= bytes.size()) {
        const quint16 c = u16At(bytes, at);
        at += 2;
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

ResourceId readId(const QByteArray& bytes, qsizetype& at)
{
    ResourceId id;
    // The word 0xffff announces a number in the next word, 4 bytes in all; otherwise the same
    // position already holds the first character of a name.
    if (u16At(bytes, at) == 0xffff) {
        id.isNumber = true;
        id.number = u16At(bytes, at + 2);
        at += 4;
    } else {
        id.name = readUtf16(bytes, at);
    }
    return id;
}

// Reads the block at `at` and, recursively, its children. `end` comes from the block's own length
// field, so the caller can step to the next sibling; the minimum length of 6 guarantees that each
// step moves forward.
bool parseBlock(const QByteArray& data, qsizetype at, VersionBlock& block, qsizetype& end)
{
    const quint16 length = u16At(data, at);
    const quint16 valueLength = u16At(data, at + 2);
    block.type = u16At(data, at + 4);
    end = at + length;
    if (length < 6 || end > data.size())
        return false;
    qsizetype p = at + 6;
    block.key = readUtf16(data, p);
    p = alignUp(p);
    // A text value gives its length in 16-bit characters, a binary one in bytes: length 5 means 10
    // bytes of text.
    const qsizetype valueBytes = block.type == 1 ? qsizetype(valueLength) * 2 : valueLength;
    if (p + valueBytes > end)
        return false;
    block.value = data.mid(p, valueBytes);
    p = alignUp(p + valueBytes);
    while (p < end) {
        VersionBlock child;
        qsizetype childEnd = 0;
        if (!parseBlock(data, p, child, childEnd))
            return false;
        block.children.append(child);
        p = alignUp(childEnd);
    }
    return true;
}

} // namespace

QList<Resource> parseResFile(const QByteArray& bytes)
{
    QList<Resource> resources;
    qsizetype at = 0;
    bool first = true;
    while (at + 8 <= bytes.size()) {
        const quint32 dataSize = u32At(bytes, at);
        const quint32 headerSize = u32At(bytes, at + 4);
        // 32 is the smallest header: 8 bytes of sizes, two numeric ids of 4 bytes each and 16
        // bytes of fixed fields.
        if (headerSize < 32 || at + qsizetype(headerSize) + qsizetype(dataSize) > bytes.size())
            return {};
        // Type and name vary in length, so they are read forwards from here, while the language is
        // counted back from the header's end: offset 22 in a 32-byte header.
        qsizetype p = at + 8;
        Resource r;
        r.type = readId(bytes, p);
        r.name = readId(bytes, p);
        // After the names: data version (4), memory flags (2), language (2),
        // version (4), characteristics (4).
        r.language = u16At(bytes, at + headerSize - 10);
        r.data = bytes.mid(at + headerSize, dataSize);
        if (!first)
            resources.append(r);
        first = false;
        // The next header starts on a 4-byte boundary. If the file ends without that padding, the
        // loop simply stops.
        at = alignUp(at + headerSize + dataSize);
    }
    return resources;
}

// The pointer leads into the caller's list and holds only while that list exists unchanged.
// Resources identified by a name never match.
const Resource* findResource(const QList<Resource>& resources, quint16 type, quint16 name)
{
    for (const Resource& r : resources)
        if (r.type.is(type) && r.name.is(name))
            return &r;
    return nullptr;
}

QString VersionBlock::text() const
{
    QString s;
    for (qsizetype i = 0; i + 1 < value.size(); i += 2) {
        const quint16 c = u16At(value, i);
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}

// Looks at direct children only, compares case-sensitively and returns the first match, which
// stays owned by this block.
const VersionBlock* VersionBlock::child(const QString& k) const
{
    for (const VersionBlock& c : children)
        if (c.key == k)
            return &c;
    return nullptr;
}

VersionBlock parseVersionInfo(const QByteArray& data)
{
    VersionBlock root;
    qsizetype end = 0;
    if (!parseBlock(data, 0, root, end))
        return {};
    return root;
}
