#pragma once

#include "ui/model/window_definition.h"

#include <QByteArray>
#include <QKeySequence>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// The Qt side of one control kind, in one place: the widget the kind is
// built as, and how a caption, a text and a value reach that widget.
class KindWidget {
public:
    virtual ~KindWidget() = default;

    virtual QWidget* widget() const = 0;
    // Where the controls that it contains lie: the widget itself, or a
    // picture box's surface inside its border.
    virtual QWidget* containerArea() const { return widget(); }

    // Shows a caption; kinds without a caption ignore it.
    virtual void showCaption(const QString& text) { (void)text; }
    // A text box's contents. Other kinds hold no text of their own: their
    // Text is their caption.
    virtual bool holdsText() const { return false; }
    virtual void setText(QByteArray text) { (void)text; }
    virtual QByteArray text() const { return {}; }
    // A command of the window offered by the control (see
    // Control::addCommand); kinds without a context menu ignore it.
    virtual void addCommand(const QString& caption, const QKeySequence& shortcut, std::function<void()> run)
    {
        (void)caption;
        (void)shortcut;
        (void)run;
    }
    // An option button's Value.
    virtual bool value() const { return false; }
    // The size in pixels that the kind takes from its picture (AutoSize, an
    // image that is not stretched); none where the definition's size holds.
    virtual std::optional<QSize> pictureSize() const { return std::nullopt; }
};

// Builds the widget of `control` inside `parent`. `clicked` is called on a
// click of the kinds that report one.
std::unique_ptr<KindWidget> buildKindWidget(const ControlDef& control, QWidget* parent, std::function<void()> clicked);
