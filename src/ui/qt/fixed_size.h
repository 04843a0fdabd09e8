#pragma once

class QLayout;
class QWidget;

// Keeps a fixed-size toplevel window out of the maximized state, whoever
// asks for it: a window manager that ignores the window's fixed size, or
// the title bar that Qt draws itself where the compositor draws none (on
// Wayland, with a Maximize button on every window). The window goes back
// to its normal state at once.
//
// On Wayland a compositor that grants the request configures the window
// maximized, and the client must then commit a surface of exactly that
// size or be disconnected with a protocol error. So while a maximize is
// pending the window's fixed size is lifted; once the window is back in
// its normal state, or the compositor has not answered in time, the fixed
// size returns. `layout` is the window's top layout, whose size
// constraint fixes the window's size.
void keepFixedSize(QWidget* window, QLayout* layout);
