#pragma once

#include <QtGlobal>

// Whether the process `pid` has ended: gone, or ended and not reaped yet (a
// zombie). Works for any process, not only this one's children, which
// waitpid() alone could not tell about.
bool processHasEnded(qint64 pid);
