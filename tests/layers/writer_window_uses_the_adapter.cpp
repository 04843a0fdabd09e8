// Must not build: see CMakeLists.txt. The first include is of the
// layer itself and resolves; the second is of a layer it does not link.
#include "diskwriter/window/writer_window.h"

#include "ui/qt/qt_toolkit.h"
