#pragma once

#include "ui/model/window_definition.h"

#include <string>
#include <vector>

// What is wrong with a window definition, one sentence a fault; empty when
// it is sound: control and menu names and numbers unique, every container
// the window or a frame or picture box of its own, tab indices from 0
// without gaps.
std::vector<std::string> definitionProblems(const WindowDefinition& definition);

// Whether `name` is a control or a menu item of the definition.
bool definesName(const WindowDefinition& definition, std::string_view name);
