#pragma once

#include "ui/model/window_definition.h"

// The diskette write dialog: the instruction, the drive choice and the
// Continue and Cancel buttons.
extern const WindowDefinition frmDoDiskDefinition;
