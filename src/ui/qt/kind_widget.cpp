/*
 * Builds the Qt widget for a control definition and hides the differences between control kinds
 * behind KindWidget. buildKindWidget() chooses an adapter class by kind; its constructor applies
 * the definition's properties to a new widget, and its virtual methods pass later captions, texts
 * and commands on. An adapter holds a plain pointer and never deletes its widget, which belongs to
 * the Qt parent, so it must not be used once that parent is gone. Click callbacks are connected
 * with the widget as context and end with it.
 */
#include "ui/qt/kind_widget.h"

#include "cd/ansi_text.h"
#include "ui/qt/frame_widget.h"
#include "ui/qt/image_widget.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"
#include "ui/qt/qt_values.h"
#include "ui/text_view/text_view.h"

#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// An empty name, like a file that cannot be loaded, gives a null pixmap; pictureSize() then
// returns none and the definition's size holds.
QPixmap pictureOf(const ControlProps& props)
{
    return props.picture.empty() ? QPixmap() : QPixmap(resourcePath(props.picture));
}

class LabelKind final : public KindWidget {
public:
    LabelKind(const ControlProps& props, QWidget* parent, std::function<void()> clicked)
        : label_(new LabelWidget(parent))
    {
        // BorderStyle 1 is a single line around the label.
        if (props.borderStyle.value_or(0) == 1)
            label_->setFrameStyle(QFrame::Box | QFrame::Plain);
        // Without a colour in the definition the palette's own stays. LabelWidget fills its
        // background itself, which is what makes this one show.
        if (props.backColor)
            setColour(label_, QPalette::Window, *props.backColor);
        if (props.foreColor)
            setColour(label_, QPalette::WindowText, *props.foreColor);
        QObject::connect(label_, &LabelWidget::clicked, label_, std::move(clicked));
    }
    QWidget* widget() const override { return label_; }
    // Goes through setCaption(), since LabelWidget draws from its own copy of the caption;
    // QLabel's setText() would change only what assistive technology reads.
    void showCaption(const QString& text) override { label_->setCaption(text); }

private:
    LabelWidget* label_;
};

class CommandButtonKind final : public KindWidget {
public:
    CommandButtonKind(QWidget* parent, std::function<void()> clicked) : button_(new QPushButton(parent))
    {
        // Enter presses the button that has the focus, as on the design's
        // desktop; no button is the window's default.
        button_->setAutoDefault(true);
        // The signal's checked flag is dropped, as the callback takes no arguments.
        QObject::connect(button_, &QPushButton::clicked, button_, std::move(clicked));
    }
    QWidget* widget() const override { return button_; }
    // Qt reads an ampersand in the text as marking the next letter as the Alt shortcut; a doubled
    // one shows as a single ampersand.
    void showCaption(const QString& text) override { button_->setText(text); }

private:
    QPushButton* button_;
};

class OptionButtonKind final : public KindWidget {
public:
    OptionButtonKind(const ControlProps& props, QWidget* parent) : option_(new QRadioButton(parent))
    {
        // Radio buttons with the same parent exclude each other, so the parent forms the group: if
        // two definitions in it are set, the one built last stays checked.
        option_->setChecked(props.value);
    }
    QWidget* widget() const override { return option_; }
    void showCaption(const QString& text) override { option_->setText(text); }
    bool value() const override { return option_->isChecked(); }

private:
    QRadioButton* option_;
};

// A read-only, unwrapped text box that holds a whole document.
class DocumentViewKind final : public KindWidget {
public:
    DocumentViewKind(const ControlProps& props, QWidget* parent) : view_(new TextView(parent))
    {
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view_->setVerticalScrollBarPolicy(scrollsVertically(props) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // A text area is painted with the Base role, where a label uses Window.
        if (props.backColor)
            setColour(view_, QPalette::Base, *props.backColor);
    }
    QWidget* widget() const override { return view_; }
    bool holdsText() const override { return true; }
    // The view keeps the document's bytes themselves: moved in, never copied.
    void setText(QByteArray text) override { view_->setText(std::move(text)); }
    QByteArray text() const override { return view_->bytes(); }
    // The one kind that overrides addCommand(); with the others the command is dropped silently.
    void addCommand(const QString& caption, const QKeySequence& shortcut, std::function<void()> run) override
    {
        view_->addCommand(caption, shortcut, std::move(run));
    }

private:
    TextView* view_;
};

class TextBoxKind final : public KindWidget {
public:
    TextBoxKind(const ControlProps& props, QWidget* parent) : box_(new QPlainTextEdit(parent))
    {
        const bool horizontal = scrollsHorizontally(props);
        box_->setReadOnly(props.locked);
        // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
        // box.
        box_->setTabChangesFocus(true);
        box_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        box_->setVerticalScrollBarPolicy(scrollsVertically(props) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // Lines wrap only in a multi-line box without a horizontal bar: multiLine true and
        // horizontal false gives WidgetWidth, any other pairing NoWrap.
        box_->setLineWrapMode(horizontal || !props.multiLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        box_->setBackgroundVisible(false);
        if (props.backColor)
            setColour(box_, QPalette::Base, *props.backColor);
    }
    QWidget* widget() const override { return box_; }
    bool holdsText() const override { return true; }
    void setText(QByteArray text) override
    {
        box_->setPlainText(ansiToDisplay(text));
        // The box shows its new contents from the first line.
        box_->moveCursor(QTextCursor::Start);
    }
    // Converted afresh on each call from what the box holds now, the user's edits included;
    // toPlainText() gives line breaks as \n.
    QByteArray text() const override { return displayToAnsi(box_->toPlainText()); }

private:
    QPlainTextEdit* box_;
};

class FrameKind final : public KindWidget {
public:
    explicit FrameKind(QWidget* parent) : frame_(new FrameWidget(parent)) {}
    QWidget* widget() const override { return frame_; }
    void showCaption(const QString& text) override { frame_->setTitle(text); }

private:
    FrameWidget* frame_;
};

class PictureBoxKind final : public KindWidget {
public:
    PictureBoxKind(const ControlProps& props, QWidget* parent, std::function<void()> clicked)
        : box_(new PictureBoxWidget(parent)), autoSize_(props.autoSize)
    {
        // A missing BorderStyle means a border here, while a label without one has none.
        if (props.borderStyle.value_or(1) == 1)
            box_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box_->setBackColor(toQColor(props.backColor.value_or(LightGrey)));
        box_->setPicture(pictureOf(props));
        QObject::connect(box_, &PictureBoxWidget::clicked, box_, std::move(clicked));
    }
    QWidget* widget() const override { return box_; }
    QWidget* containerArea() const override { return box_->surface(); }
    // The widget's outer size, so that the whole picture fits inside the border: a 100 x 50
    // picture with a frame width of 1 gives 102 x 52. Without AutoSize or a picture there is none.
    std::optional<QSize> pictureSize() const override
    {
        if (!autoSize_ || box_->picture().isNull())
            return std::nullopt;
        // Depends on the frame style set in the constructor; it is 0 without a border.
        const int frame = box_->frameWidth();
        return box_->picture().deviceIndependentSize().toSize() + QSize(2 * frame, 2 * frame);
    }

private:
    PictureBoxWidget* box_;
    bool autoSize_;
};

class ImageKind final : public KindWidget {
public:
    ImageKind(const ControlProps& props, QWidget* parent)
        : image_(new ImageWidget(parent, pictureOf(props), props.stretch))
    {
    }
    QWidget* widget() const override { return image_; }
    // An unstretched image takes its picture's size without needing AutoSize, and has no border to
    // add. A stretched one keeps the definition's rectangle, to which the picture is scaled.
    std::optional<QSize> pictureSize() const override
    {
        if (image_->stretches() || image_->picture().isNull())
            return std::nullopt;
        return image_->picture().deviceIndependentSize().toSize();
    }

private:
    ImageWidget* image_;
};

} // namespace

// Only labels, command buttons and picture boxes take `clicked`; for the other kinds it is
// discarded. The adapters keep no reference to `control`, so it need only last for the call.
std::unique_ptr<KindWidget> buildKindWidget(const ControlDef& control, QWidget* parent, std::function<void()> clicked)
{
    const ControlProps& props = control.props;
    switch (control.kind) {
    case ControlKind::Label:
        return std::make_unique<LabelKind>(props, parent, std::move(clicked));
    case ControlKind::CommandButton:
        return std::make_unique<CommandButtonKind>(parent, std::move(clicked));
    case ControlKind::OptionButton:
        return std::make_unique<OptionButtonKind>(props, parent);
    case ControlKind::TextBox:
        // Tested first, because a document view is also defined as a TextBox.
        if (isDocumentView(control))
            return std::make_unique<DocumentViewKind>(props, parent);
        return std::make_unique<TextBoxKind>(props, parent);
    case ControlKind::Frame:
        return std::make_unique<FrameKind>(parent);
    case ControlKind::PictureBox:
        return std::make_unique<PictureBoxKind>(props, parent, std::move(clicked));
    case ControlKind::Image:
        return std::make_unique<ImageKind>(props, parent);
    }
    // Reached only by a value outside the cases above. QtControl uses its KindWidget at once, so a
    // null result must not be passed to it.
    return nullptr;
}
