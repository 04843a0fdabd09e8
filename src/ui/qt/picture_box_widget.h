#pragma once

#include <QFrame>
#include <QPixmap>

// A picture box: a child window with an optional border that shows its
// picture at natural size from its inner top-left corner, fills the rest
// with its background colour, and holds other controls. Those controls live
// on its surface, inside the border, so that their coordinates start at the
// inner corner and they are cut off at the inner edge.
// With the focus it shows a focus rectangle, and Space or Enter is a click,
// so that the program can be used without a mouse.
class PictureBoxWidget : public QFrame {
    Q_OBJECT
public:
    explicit PictureBoxWidget(QWidget* parent);

    QWidget* surface() const { return surface_; }
    void setPicture(const QPixmap& picture);
    QPixmap picture() const { return picture_; }
    void setBackColor(const QColor& colour);

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* surface_;
    QPixmap picture_;
};
