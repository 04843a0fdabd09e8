// Must not build: see CMakeLists.txt. The writer up to its keeper runs a write
// session for any front end; its window is a layer above it.
#include "diskwriter/session/write_session.h"

#include "diskwriter/window/writer_window.h"
