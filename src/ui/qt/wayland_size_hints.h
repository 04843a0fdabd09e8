#pragma once

#include <QSize>

class QWindow;

// Tells a Wayland compositor `size` (the window's, without the frame that
// Qt may draw) as both the window's minimum and its maximum (xdg_toplevel's size hints), so that it offers
// no maximize or resize where it heeds them. Qt's own hints come from the
// window's minimum and maximum size, which also bound every size Qt gives
// the window, even one the compositor has configured: a maximized
// configure would then be answered at the fixed size, a protocol error.
// So a fixed-size window keeps only its minimum in Qt and its maximum is
// told here, after Qt's. Does nothing on any other platform.
void tellFixedSize(QWindow* window, QSize size);
