#pragma once

class QLayout;
class QWidget;

// Keeps a toplevel window at the size of its top layout's contents, and
// out of the maximized and full-screen states, whoever asks for them: a
// window manager or compositor that ignores the window's fixed size
// (weston's own key binding, say), or the title bar that Qt draws itself
// where the compositor draws none. The window asks to go back to its normal
// state at once.
//
// The window system is told the fixed size as the window's minimum and
// maximum, so that it offers no maximize or resize where it heeds them. On
// Wayland a compositor that configures the window maximized all the same
// must be answered by a surface of exactly the configured size: there the
// window takes any size the compositor gives it (its contents stay at
// their size) until it is normal again (see wayland_size_hints.h).
void keepFixedSize(QWidget* window, QLayout* layout);
