#pragma once

#include "ui/model/form.h"

#include <vector>

// The program's five windows, the main window first: what start-up checks
// before the first of them shows (Form::requireSound). Making them builds
// no window.
std::vector<Form*> allWindows();
