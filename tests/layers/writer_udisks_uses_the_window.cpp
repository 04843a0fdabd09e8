// Must not build: see CMakeLists.txt. The udisks2 client and the window
// are siblings over the writer's core: neither sees the other.
#include "diskwriter/udisks/udisks_drive_service.h"

#include "diskwriter/window/writer_window.h"
