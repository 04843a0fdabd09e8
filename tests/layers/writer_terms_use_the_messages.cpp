// Must not build: see CMakeLists.txt. The terms are what every part of the writer speaks of: they say nothing
// themselves.
#include "diskwriter/terms/write_request.h"

#include "diskwriter/messages/failure_messages.h"
