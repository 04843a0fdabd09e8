#pragma once

class QWidget;

// Keeps a fixed-size toplevel window out of the maximized and full-screen
// states, whoever asks for them: a window manager or compositor that
// ignores the window's fixed size (weston's own key binding, say), or the
// title bar that Qt draws itself where the compositor draws none. The
// window asks to go back to its normal state at once.
//
// The window's fixed size is its minimum and maximum size, which the
// window system is told, so that it offers no maximize at all where it
// heeds them. On Wayland a compositor that configures the window maximized
// all the same expects a surface of exactly the configured size, which the
// window cannot take; it draws nothing, and so commits nothing the
// compositor could refuse, until it has been configured normal again.
void keepFixedSize(QWidget* window);
