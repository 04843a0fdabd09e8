// Must not build: see CMakeLists.txt. A session reaches a keeper only through the hand-over's link.
#include "diskwriter/session/write_session.h"

#include "diskwriter/keeper/drive_keeper.h"
