/*
 * Turns the text of the kernel's mount table into entries. Each line is split at its spaces first
 * and its path fields are decoded afterwards, because a decoded mount point may itself contain
 * spaces. Lines that do not fit the format are dropped one by one, so the rest of the table still
 * counts.
 */
#include "cd/mount_info.h"

#include "cd/kernel_file.h"

namespace {

// The mount table of a busy machine is long, but not this long.
constexpr qint64 MaxMountInfoBytes = 16 * 1024 * 1024;

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

bool hasOption(const QByteArray& options, QByteArrayView option)
{
    // Compares whole options, so "errors=remount-ro" does not pass for "ro".
    return options.split(',').contains(option);
}

} // namespace

std::optional<DeviceNumber> parseDeviceNumber(const QByteArray& text)
{
    const qsizetype colon = text.indexOf(':');
    // Covers a missing colon (-1) and an empty major number (0). An empty minor number, as in
    // "8:", fails in toUInt() below.
    if (colon <= 0)
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    const unsigned major = text.left(colon).toUInt(&majorOk);
    const unsigned minor = text.mid(colon + 1).toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return std::nullopt;
    return DeviceNumber{major, minor};
}

QByteArray unescapedMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && isOctalDigit(field.at(i + 1))
            && isOctalDigit(field.at(i + 2)) && isOctalDigit(field.at(i + 3))) {
            const int code = (field.at(i + 1) - '0') * 64 + (field.at(i + 2) - '0') * 8 + (field.at(i + 3) - '0');
            // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. "\400" would be 256, more than a byte
            // holds, and stays as written.
            if (code < 256) {
                out.append(char(code));
                // With the loop's own step this passes all four characters, so decoded output is
                // not decoded again: "\134040" gives "\040", not a space.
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
        // The search starts after the fixed fields, so a "-" among them is not taken for the
        // separator. A hit also proves that fields 2 and 4, read below, exist.
        const qsizetype separator = fields.indexOf(QByteArray("-"), fixedFields);
        if (separator < 0 || separator + 1 >= fields.size())
            continue;
        const std::optional<DeviceNumber> device = parseDeviceNumber(fields.at(2));
        if (!device)
            continue;
        MountEntry entry;
        entry.mountPoint = unescapedMountField(fields.at(4));
        entry.fileSystemType = unescapedMountField(fields.at(separator + 1));
        entry.device = *device;
        entry.source = separator + 2 < fields.size() ? unescapedMountField(fields.at(separator + 2)) : QByteArray();
        // The mount's own options (field 5) do not count: a read-only
        // mount may show a file system that is written to elsewhere.
        entry.fileSystemReadOnly = separator + 3 < fields.size() && hasOption(fields.at(separator + 3), "ro");
        entries.append(entry);
    }
    return entries;
}

std::optional<QList<MountEntry>> readMountInfo(const QByteArray& path)
{
    const std::optional<QByteArray> text = readKernelFile(path, MaxMountInfoBytes);
    // An unreadable table stays distinct from a readable one without entries, which gives an empty
    // list.
    if (!text)
        return std::nullopt;
    return parseMountInfo(*text);
}
