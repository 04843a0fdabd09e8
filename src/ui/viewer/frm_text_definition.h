#pragma once

#include "ui/model/window_definition.h"

// The text viewer: one read-only text box that fills the window.
extern const WindowDefinition frmTextDefinition;
