#pragma once

#include <QGroupBox>

// A frame: a border with its caption set into the top edge, as on the
// design's desktop; an empty caption leaves the edge unbroken. Controls in
// the frame are placed from its outer corner. It stays a QGroupBox so that
// assistive technology reads it as a group with its caption.
class FrameWidget : public QGroupBox {
public:
    explicit FrameWidget(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
