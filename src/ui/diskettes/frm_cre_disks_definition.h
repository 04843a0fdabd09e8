#pragma once

#include "ui/model/window_definition.h"

// The diskette selection dialog: the instruction frame, one button for each
// diskette and one for all three, and the status line.
extern const WindowDefinition frmCreDisksDefinition;
