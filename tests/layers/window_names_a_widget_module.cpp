// Must be refused by include_check.py: see CMakeLists.txt. The compiler
// alone builds it, since Qt's common include folder, which a window has
// for Qt Core, holds every module's headers.
#include "ui/main/frm_main.h"

#include <QtWidgets/QPushButton>
