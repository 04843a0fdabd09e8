#pragma once

#include <QLatin1Char>
#include <QString>

// A drive as the user names it: "A:" for 'A'.
inline QString driveName(char drive)
{
    return QString(QLatin1Char(drive)) + QLatin1Char(':');
}
