#pragma once

#include <QString>

class QWidget;

// The three ways a test acts on a control, as a user does.
namespace testing {

// A mouse click on the control's own widget (a picture box's surface,
// where its picture lies), whatever may cover it.
void clickControl(const char* formName, const char* controlName);

// A mouse click on the window at the middle of the control: the window's
// stacking decides which control receives it, as on the screen.
void clickThroughWindow(const char* formName, const char* controlName);

// Chooses a menu item of the window's menu bar.
void chooseMenuItem(const char* formName, const char* itemName);

// The text a control shows: a label's caption, a button's text, a frame's
// title, or a window's title.
QString textOf(QWidget* widget);

} // namespace testing
