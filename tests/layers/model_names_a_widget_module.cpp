// Must be refused by include_check.py: see CMakeLists.txt. The compiler
// alone builds it, since Qt's common include folder, which the model has
// for Qt Core, holds every module's headers.
#include "ui/model/form.h"

#include <QtWidgets/QWidget>
