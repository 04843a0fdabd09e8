/*
 * Watches a widget's events through an event filter and logs the rectangle of each paint event,
 * while every event still reaches the widget.
 */
#include "painted_areas.h"

#include <QPaintEvent>
#include <QWidget>

PaintedAreas::PaintedAreas(QWidget* widget)
{
    widget->installEventFilter(this);
}

QRect PaintedAreas::united() const
{
    QRect all;
    for (const QRect& area : areas_)
        all |= area;
    return all;
}

bool PaintedAreas::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        areas_.append(static_cast<QPaintEvent*>(event)->rect());
    return false;
}
