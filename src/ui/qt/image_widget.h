#pragma once

#include <QPixmap>
#include <QWidget>

// An image: a picture drawn on its container, at natural size or, with
// Stretch, scaled to the image's rectangle without keeping its proportions.
class ImageWidget : public QWidget {
public:
    ImageWidget(QWidget* parent, const QPixmap& picture, bool stretch);

    QPixmap picture() const { return picture_; }
    bool stretches() const { return stretch_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    bool stretch_;
};
