#pragma once

#include <QString>
#include <QtGlobal>

// The raw image of a diskette is exactly as long as the diskette holds:
// these are the standard formats the writer accepts.
namespace diskette {

inline constexpr qint64 sectorSize = 512;
inline constexpr qint64 largestCapacity = 2949120; // 2.88 MB

// True for 360 KB, 720 KB, 1.2 MB, 1.44 MB and 2.88 MB.
bool isStandardCapacity(qint64 bytes);

// "1.44 MB", "720 KB": how users know the formats; for other sizes the
// size in bytes.
QString capacityName(qint64 bytes);

// The bytes of one track (one side, one revolution) of a diskette of a
// standard format: 9216 for 1.44 MB; 0 for other sizes.
qint64 trackBytes(qint64 bytes);

// The list of standard formats for messages: "360 KB, 720 KB, ...".
QString standardCapacities();

} // namespace diskette
