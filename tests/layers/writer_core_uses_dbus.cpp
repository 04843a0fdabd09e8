// Must not build: see CMakeLists.txt. The writer's core knows the disk
// service only as an interface; D-Bus stays in diskwriter_udisks.
#include "diskwriter/drives/drive_service.h"

#include <QDBusConnection>
