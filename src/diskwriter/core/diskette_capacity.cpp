/*
 * One table of diskette sizes backs all the lookups here, so a format added to it is recognised,
 * named and listed together.
 */
#include "diskwriter/diskette_capacity.h"

#include <QStringList>

#include <array>

namespace diskette {
namespace {

struct Format {
    qint64 bytes;
    const char16_t* name;
};

constexpr std::array<Format, 5> standardFormats{{
    {368640, u"360 KB"},
    {737280, u"720 KB"},
    {1228800, u"1.2 MB"},
    {1474560, u"1.44 MB"},
    {2949120, u"2.88 MB"},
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
        // Only an exact byte count matches: 1474560 gives "1.44 MB", while 1474561 falls through
        // to "1474561 bytes".
        if (format.bytes == bytes)
            return QString::fromUtf16(format.name);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString standardCapacities()
{
    // The names come out in the table's order, smallest capacity first.
    QStringList names;
    for (const Format& format : standardFormats)
        names.append(QString::fromUtf16(format.name));
    return names.join(QStringLiteral(", "));
}

} // namespace diskette
