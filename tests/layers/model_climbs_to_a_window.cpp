// Must be refused by include_check.py: see CMakeLists.txt. The compiler
// alone builds it, since a relative include resolves from this file's own
// folder whatever its target links.
#include "ui/model/form.h"

#include "../../src/ui/main/frm_main.h"
