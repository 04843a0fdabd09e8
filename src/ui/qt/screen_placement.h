#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// `rect` moved just far enough to lie inside `area`, each edge that fits
// left where it is. A rectangle larger than the area keeps its top-left
// corner at the area's, so that the title bar stays reachable.
QRect placedInside(const QRect& rect, const QRect& area);

// The free area (without panels) of the screen that holds `point`, or of
// the primary screen.
QRect availableAreaAt(const QPoint& point);

// Keeps a toplevel window that has just been shown on its screen, frame
// and title bar included: the frame is known only once the window manager
// has framed the window, when it is first exposed.
void keepOnScreen(QWidget* window);
