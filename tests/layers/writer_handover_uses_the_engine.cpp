// Must not build: see CMakeLists.txt. The hand-over to a keeper carries a request, never a descriptor or the writing.
#include "diskwriter/handover/keeper_link.h"

#include "diskwriter/engine/target_io.h"
