/*
 * Applies a control's properties, given in twips and ANSI bytes, to its widget through a
 * KindWidget. The rectangle and the caption are stored here, and a setter changes the stored value
 * before passing it on. Visibility, focus and the text of kinds that hold text are read back from
 * the widget side instead.
 */
#include "ui/qt/qt_control.h"

#include "cd/ansi_text.h"

#include <QKeySequence>
#include <QWidget>

QtControl::QtControl(const ControlDef& definition, std::unique_ptr<KindWidget> kind, const TwipsScale& scale)
    : definition_(definition),
      kind_(std::move(kind)),
      scale_(scale),
      rect_{definition.left, definition.top, definition.width, definition.height}
{
    // A kind that takes its size from its picture keeps that size in whole
    // pixels; the rectangle's twips follow it.
    if (const std::optional<QSize> size = kind_->pictureSize()) {
        rect_.width = scale_.toTwips(size->width());
        rect_.height = scale_.toTwips(size->height());
        // Set from the pixels directly, without a detour through twips. A later setLeft() or
        // setTop() recomputes the size from rect_, so toPixels() must undo toTwips() for the
        // picture to keep its size.
        widget()->setGeometry(scale_.toPixels(rect_.left), scale_.toPixels(rect_.top), size->width(), size->height());
    } else {
        applyGeometry();
    }
    setCaption(QByteArray(definition.caption.data(), qsizetype(definition.caption.size())));
}

void QtControl::setCaption(const QByteArray& caption)
{
    // Kept in its original bytes, which text() returns for kinds that hold no text.
    caption_ = caption;
    if (kind_->holdsText())
        kind_->setText(caption);
    else
        kind_->showCaption(ansiToDisplay(caption));
}

void QtControl::setText(QByteArray text)
{
    // For these kinds Text and caption are one value, so either setter changes both.
    if (!kind_->holdsText())
        return setCaption(text);
    kind_->setText(std::move(text));
}

QByteArray QtControl::text() const
{
    return kind_->holdsText() ? kind_->text() : caption_;
}

bool QtControl::visible() const
{
    // The property as set, whether or not the container is showing.
    return !widget()->isHidden();
}

void QtControl::setVisible(bool visible)
{
    widget()->setVisible(visible);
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

// Converts all four values from the stored twips each time, so rounding does not build up over
// repeated moves.
void QtControl::applyGeometry()
{
    widget()->setGeometry(scale_.toPixels(rect_.left), scale_.toPixels(rect_.top), scale_.toPixels(rect_.width),
                          scale_.toPixels(rect_.height));
}

void QtControl::setAccessibleName(const QByteArray& name)
{
    widget()->setAccessibleName(ansiToDisplay(name));
}

// PortableText reads the shortcut the same way in every locale.
void QtControl::addCommand(const QByteArray& caption, std::string_view shortcut, std::function<void()> run)
{
    kind_->addCommand(
        ansiToDisplay(caption),
        QKeySequence(QString::fromLatin1(shortcut.data(), qsizetype(shortcut.size())), QKeySequence::PortableText),
        std::move(run));
}

bool QtControl::hasFocus() const
{
    return widget()->hasFocus();
}

void QtControl::setFocus()
{
    // hasFocus() may still be false afterwards, as a widget gets the focus only while its window
    // is active.
    widget()->setFocus(Qt::OtherFocusReason);
}
