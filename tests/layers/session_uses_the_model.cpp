// Must not build: see CMakeLists.txt. The first include is of the
// layer itself and resolves; the second is of a layer it does not link.
#include "ui/session/toolkit_session.h"

#include "ui/model/form.h"
