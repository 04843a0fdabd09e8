#pragma once

#include <QLabel>
#include <QStringList>

// A label: its caption drawn from the top-left corner, a new line at each
// carriage return, long lines wrapped at the last space that fits, and what
// falls below the bottom edge cut off. The label never changes its size.
// It stays a QLabel so that assistive technology reads its text.
class LabelWidget : public QLabel {
    Q_OBJECT
public:
    explicit LabelWidget(QWidget* parent);

    void setCaption(const QString& caption);
    QString caption() const { return caption_; }

    // The lines as drawn at the label's current width and font.
    QStringList visibleLines() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
};
