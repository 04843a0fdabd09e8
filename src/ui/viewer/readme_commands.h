#pragma once

// The three readme commands of the main window's Help menu. Each names its
// document and title in the shared state and shows the text viewer. When
// the viewer is open on another document it shows the chosen one instead,
// in place; when it already shows this one it only comes to the front.
void mnu_readmeorv_Click();
void mnu_readmetxt_Click();
void mnu_readmeadd_Click();
