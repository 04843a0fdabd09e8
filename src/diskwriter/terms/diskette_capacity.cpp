/*
 * Answers questions about diskette sizes from one constant table, which each function walks from
 * the smallest format up. A size belongs to a format only when its byte count matches a row
 * exactly.
 */
#include "diskwriter/terms/diskette_capacity.h"

#include <QStringList>

#include <array>

namespace diskette {
namespace {

struct Format {
    qint64 bytes;
    const char16_t* name;
    qint64 sectorsPerTrack;
};

// The last row's size is also largestCapacity in the header; the two must change together.
constexpr std::array<Format, 5> standardFormats{{
    {368640, u"360 KB", 9},
    {737280, u"720 KB", 9},
    {1228800, u"1.2 MB", 15},
    {1474560, u"1.44 MB", 18},
    {2949120, u"2.88 MB", 36},
}};

} // namespace

bool isStandardCapacity(qint64 bytes)
{
    for (const Format& format : standardFormats) {
        if (format.bytes == bytes)
            return true;
    }
    return false;
}

QString capacityName(qint64 bytes)
{
    for (const Format& format : standardFormats) {
        if (format.bytes == bytes)
            return QString::fromUtf16(format.name);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

qint64 trackBytes(qint64 bytes)
{
    for (const Format& format : standardFormats) {
        // For 360 KB, 9 sectors of 512 bytes give 4608.
        if (format.bytes == bytes)
            return format.sectorsPerTrack * sectorSize;
    }
    // DriveRecord::of() takes 0 as the sign to digest one sector instead.
    return 0;
}

QString standardCapacities()
{
    QStringList names;
    for (const Format& format : standardFormats)
        names.append(QString::fromUtf16(format.name));
    return names.join(QStringLiteral(", "));
}

} // namespace diskette
