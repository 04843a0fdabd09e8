// Must not build: see CMakeLists.txt. The messages take plain values and the terms: no drive, no settings.
#include "diskwriter/messages/failure_messages.h"

#include "diskwriter/drives/drive_map.h"
