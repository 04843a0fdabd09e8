// Must not build: see CMakeLists.txt. The drives are found and locked before anything is written.
#include "diskwriter/drives/drive_lock.h"

#include "diskwriter/engine/diskette_writer.h"
