// Must not build: see CMakeLists.txt. The writing knows no session: it writes a request and says how it ended.
#include "diskwriter/engine/diskette_writer.h"

#include "diskwriter/session/write_session.h"
