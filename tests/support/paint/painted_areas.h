#pragma once

// The areas a widget paints, as its paint events give them: how the tests
// and the benchmarks see how much of a view a change repaints.
#include <QList>
#include <QObject>
#include <QRect>

class QEvent;
class QWidget;

class PaintedAreas : public QObject {
public:
    // Records the paint events `widget` gets from now until this is gone.
    explicit PaintedAreas(QWidget* widget);

    // Each paint event's rectangle, in the order they came.
    const QList<QRect>& areas() const { return areas_; }

    // The smallest rectangle that holds every painted area; empty before
    // the first paint.
    QRect united() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QRect> areas_;
};
