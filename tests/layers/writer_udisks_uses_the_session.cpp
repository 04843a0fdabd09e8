// Must not build: see CMakeLists.txt. The udisks2 client is a disk service and nothing more.
#include "diskwriter/udisks/udisks_drive_service.h"

#include "diskwriter/session/write_session.h"
