#include "cd/mount_info.h"

namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

} // namespace

QByteArray unescapedMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && isOctalDigit(field.at(i + 1))
            && isOctalDigit(field.at(i + 2)) && isOctalDigit(field.at(i + 3))) {
            const int code = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0');
            if (code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    // Fields before the optional ones: ID, parent, device, root, mount
    // point, options.
    constexpr qsizetype fixedFields = 6;
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"), fixedFields);
        if (separator < 0 || separator + 1 >= fields.size())
            continue;
        entries.append(MountEntry{unescapedMountField(fields.at(4)), unescapedMountField(fields.at(separator + 1))});
    }
    return entries;
}
