#pragma once

#include "ui/model/window_definition.h"

// The main window: navigation bar, the information panels, the status line
// and the menus.
extern const WindowDefinition frmMainDefinition;
