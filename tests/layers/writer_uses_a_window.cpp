// Must not build: see CMakeLists.txt. The first include is of the
// layer itself and resolves; the second is of a layer it does not link.
#include "diskwriter/drives/drive_map.h"

#include "ui/diskettes/frm_do_disk.h"
