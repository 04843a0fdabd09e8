#include "ui/qt/qt_control.h"

#include "cd/ansi_text.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/text_view.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

QtControl::QtControl(const ControlDef& definition, QWidget* widget, const TwipsScale& scale)
    : definition_(definition),
      widget_(widget),
      scale_(scale),
      rect_{definition.left, definition.top, definition.width, definition.height}
{
    applyGeometry();
    setCaption(QByteArray(definition.caption.data(), qsizetype(definition.caption.size())));
}

void QtControl::setCaption(const QByteArray& caption)
{
    caption_ = caption;
    const QString text = ansiToDisplay(caption);
    switch (definition_.kind) {
    case ControlKind::Label:
        static_cast<LabelWidget*>(widget_)->setCaption(text);
        break;
    case ControlKind::CommandButton:
    case ControlKind::OptionButton:
        static_cast<QAbstractButton*>(widget_)->setText(text);
        break;
    case ControlKind::Frame:
        static_cast<QGroupBox*>(widget_)->setTitle(text);
        break;
    case ControlKind::TextBox:
        setText(caption);
        break;
    case ControlKind::PictureBox:
    case ControlKind::Image:
        break; // no caption
    }
}

void QtControl::setText(QByteArray text)
{
    if (definition_.kind != ControlKind::TextBox)
        return setCaption(text);
    if (auto* view = qobject_cast<TextView*>(widget_)) {
        // The document's bytes go as soon as they are decoded, so a large
        // one is held twice over only while it is being decoded.
        QString decoded = ansiToDisplay(text);
        text = QByteArray();
        view->setText(std::move(decoded));
        return;
    }
    auto* box = static_cast<QPlainTextEdit*>(widget_);
    box->setPlainText(ansiToDisplay(text));
    // The box shows its new contents from the first line.
    box->moveCursor(QTextCursor::Start);
}

QByteArray QtControl::text() const
{
    if (definition_.kind != ControlKind::TextBox)
        return caption_;
    if (const auto* view = qobject_cast<const TextView*>(widget_))
        return displayToAnsi(view->text());
    return displayToAnsi(static_cast<QPlainTextEdit*>(widget_)->toPlainText());
}

bool QtControl::visible() const
{
    // The property as set, whether or not the container is showing.
    return !widget_->isHidden();
}

void QtControl::setVisible(bool visible)
{
    widget_->setVisible(visible);
}

void QtControl::setLeft(int twips)
{
    rect_.left = twips;
    applyGeometry();
}

void QtControl::setTop(int twips)
{
    rect_.top = twips;
    applyGeometry();
}

void QtControl::setWidth(int twips)
{
    rect_.width = twips;
    applyGeometry();
}

void QtControl::setHeight(int twips)
{
    rect_.height = twips;
    applyGeometry();
}

bool QtControl::value() const
{
    if (definition_.kind == ControlKind::OptionButton)
        return static_cast<QRadioButton*>(widget_)->isChecked();
    return false;
}

void QtControl::fitToPixels(int widthPixels, int heightPixels)
{
    rect_.width = scale_.toTwips(widthPixels);
    rect_.height = scale_.toTwips(heightPixels);
    widget_->setGeometry(scale_.toPixels(rect_.left), scale_.toPixels(rect_.top), widthPixels, heightPixels);
}

void QtControl::applyGeometry()
{
    widget_->setGeometry(scale_.toPixels(rect_.left), scale_.toPixels(rect_.top), scale_.toPixels(rect_.width),
                         scale_.toPixels(rect_.height));
}
