#pragma once

#include "ui/model/window_definition.h"

// The product information dialog.
extern const WindowDefinition frmAboutDefinition;
