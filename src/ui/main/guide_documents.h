#pragma once

// The main window's two guide buttons: each opens its guide document, as
// the settings name it, with the desktop's default application for its
// type. A guide that is not named, not found or that no application opens
// is reported in a message box naming the guide; nothing else changes.
void cmdStartPlanGuide_Click();
void cmdViewLVM_Click();
