// Must not build: see CMakeLists.txt. The writer's core knows the disk
// service only as an interface; its udisks2 client is a layer above it.
#include "diskwriter/drives/drive_service.h"

#include "diskwriter/udisks/udisks_drive_service.h"
