/*
 * Gives the windows' code one view of a control whatever its kind. Caption, position and size are
 * answered from the object's own members, while the widget, its container area and value() are
 * asked of the KindWidget on each call. Code written against Control stays free of Qt widgets; the
 * window host uses the non-virtual accessors to stack, name and nest them.
 */
#pragma once

#include "ui/model/twips.h"
#include "ui/model/window_definition.h"
#include "ui/model/window_host.h"
#include "ui/qt/kind_widget.h"

#include <memory>

class QWidget;

// A control of a built window: its Qt widget and the properties that the
// windows' code sees, in twips and Windows-1252 bytes.
class QtControl final : public Control {
public:
    QtControl(const ControlDef& definition, std::unique_ptr<KindWidget> kind, const TwipsScale& scale);

    QWidget* widget() const { return kind_->widget(); }
    QWidget* containerArea() const { return kind_->containerArea(); }
    const ControlDef& definition() const { return definition_; }

    QByteArray caption() const override { return caption_; }
    void setCaption(const QByteArray& caption) override;
    void setText(QByteArray text) override;
    QByteArray text() const override;

    bool visible() const override;
    void setVisible(bool visible) override;

    int left() const override { return rect_.left; }
    int top() const override { return rect_.top; }
    int width() const override { return rect_.width; }
    int height() const override { return rect_.height; }
    void setLeft(int twips) override;
    void setTop(int twips) override;
    void setWidth(int twips) override;
    void setHeight(int twips) override;

    bool value() const override { return kind_->value(); }
    void setAccessibleName(const QByteArray& name) override;
    bool hasFocus() const override;
    void setFocus() override;
    void addCommand(const QByteArray& caption, std::string_view shortcut, std::function<void()> run) override;

private:
    void applyGeometry();

    // A reference, not a copy: the definition must outlive the control.
    const ControlDef& definition_;
    // Must not be null: the inline accessors above use it unchecked.
    std::unique_ptr<KindWidget> kind_;
    TwipsScale scale_;
    // In twips; reading it back avoids recovering a size from rounded pixels.
    TwipsRect rect_;
    QByteArray caption_;
};
