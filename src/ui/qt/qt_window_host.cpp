#include "ui/qt/qt_window_host.h"

#include "cd/ansi_text.h"
#include "ui/qt/control_accessibility.h"
#include "ui/qt/fixed_size.h"
#include "ui/qt/qt_values.h"
#include "ui/qt/screen_placement.h"
#include "ui/qt/warning_box.h"
#include "ui/session/standard_look.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

double screenDotsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

// The window whose Click handler is running: a dialog shown from that
// handler was opened by it.
QPointer<QWidget>& handlingWindow()
{
    static QPointer<QWidget> window;
    return window;
}

class HandlerScope {
public:
    explicit HandlerScope(QWidget* window) : previous_(handlingWindow()) { handlingWindow() = window; }
    ~HandlerScope() { handlingWindow() = previous_; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    QPointer<QWidget> previous_;
};

} // namespace

QWidget* windowHandlingAClick()
{
    return handlingWindow();
}

void tieToWindow(QWidget* dialog, QWidget* opener)
{
    if (!opener || opener == dialog || !opener->windowHandle())
        return;
    dialog->winId();
    dialog->windowHandle()->setTransientParent(opener->windowHandle());
}

FormWindow::FormWindow(QtWindowHost& host) : host_(host)
{
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    host_.closing();
}

void FormWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys a control has no use for come here: Escape among them, whichever
    // control has the focus.
    if (closesOnEscape_ && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ClientArea::ClientArea(QWidget* parent, QtWindowHost& host) : QWidget(parent), host_(host)
{
}

void ClientArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    host_.clientResized();
}

QtWindowHost::QtWindowHost(const WindowDefinition& definition, WindowEvents& events)
    : definition_(definition),
      events_(events),
      scale_(screenDotsPerInch()),
      window_(new FormWindow(*this)),
      client_(new ClientArea(window_, *this))
{
    const WindowSettings& settings = definition.window;
    window_->setObjectName(fromBytes(settings.name));
    window_->setPalette(standardPalette());
    window_->setFont(standardDialogFont());
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    presentAs(window_, settings.dialog ? QAccessible::Dialog : QAccessible::Window);

    // A dialog is one to the window manager too: only then does Qt give it
    // its transient parent on X11 (tieToOpener()).
    Qt::WindowFlags flags = (settings.dialog ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (settings.controlBox)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    window_->setClosesOnEscape(settings.dialog && settings.controlBox);
    if (settings.minButton)
        flags |= Qt::WindowMinimizeButtonHint;
    if (settings.maxButton)
        flags |= Qt::WindowMaximizeButtonHint;
    window_->setWindowFlags(flags);
    if (!settings.icon.empty())
        window_->setWindowIcon(QIcon(resourcePath(settings.icon)));

    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(client_);

    buildMenus();
    if (menuBar_)
        layout->setMenuBar(menuBar_);

    for (const ControlDef& control : definition.controls)
        buildControl(control);
    applyStacking();
    applyTabOrder();
    applyAccessibleNames();

    setCaption(QByteArray(settings.caption.data(), qsizetype(settings.caption.size())));
    placeWindow();
}

QtWindowHost::~QtWindowHost() = default;

void QtWindowHost::placeWindow()
{
    const WindowSettings& settings = definition_.window;
    const int width = scale_.toPixels(settings.width);
    const int height = scale_.toPixels(settings.height);
    auto* layout = window_->layout();
    if (settings.borderStyle == BorderStyle::FixedDialog) {
        client_->setFixedSize(width, height);
        keepFixedSize(window_, layout);
    } else {
        client_->setMinimumSize(0, 0);
    }
    // Left and Top place the client area; the menu bar sits above it. A
    // window that would cross the edge of the screen's free area moves
    // just far enough to lie inside it; its frame is seen to once the
    // window manager has framed it (keepOnScreen).
    const int menuHeight = menuBar_ ? menuBar_->sizeHint().height() : 0;
    const QRect designed(scale_.toPixels(settings.left), scale_.toPixels(settings.top) - menuHeight, width,
                         height + menuHeight);
    window_->setGeometry(placedInside(designed, availableAreaAt(designed.topLeft())));
}

void QtWindowHost::buildMenus()
{
    if (definition_.menus.empty())
        return;
    menuBar_ = new QMenuBar(window_);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    std::map<std::string_view, QMenu*> menus;
    for (const MenuDef& item : definition_.menus) {
        const QString caption = fromBytes(item.caption);
        const bool hasItems = std::any_of(definition_.menus.begin(), definition_.menus.end(),
                                          [&item](const MenuDef& other) { return other.under == item.name; });
        QMenu* parentMenu = item.under.empty() ? nullptr : menus[item.under];
        if (hasItems) {
            QMenu* menu = parentMenu ? parentMenu->addMenu(caption) : menuBar_->addMenu(caption);
            menu->setObjectName(fromBytes(item.name));
            menu->menuAction()->setObjectName(fromBytes(item.name));
            menus[item.name] = menu;
            continue;
        }
        QAction* action = nullptr;
        if (item.caption == "-") {
            action = parentMenu ? parentMenu->addSeparator() : menuBar_->addSeparator();
        } else {
            action = parentMenu ? parentMenu->addAction(caption) : menuBar_->addAction(caption);
            const std::string_view name = item.name;
            QObject::connect(action, &QAction::triggered, window_, [this, name] { dispatchClick(name); });
        }
        action->setObjectName(fromBytes(item.name));
    }
}

QWidget* QtWindowHost::containerArea(std::string_view name)
{
    if (name == definition_.window.name)
        return client_;
    const auto found = controls_.find(name);
    if (found == controls_.end()) {
        // Containers come before their controls in a definition, but build
        // them first regardless of order.
        const ControlDef* container = definition_.find(name);
        if (!container)
            return client_;
        buildControl(*container);
        return containerArea(name);
    }
    return found->second->containerArea();
}

void QtWindowHost::buildControl(const ControlDef& control)
{
    if (controls_.count(control.name))
        return;
    QWidget* parent = containerArea(control.container);
    const std::string_view name = control.name;
    std::unique_ptr<KindWidget> kind = buildKindWidget(control, parent, [this, name] { dispatchClick(name); });
    QWidget* widget = kind->widget();
    widget->setObjectName(fromBytes(control.name));
    if (control.props.font)
        widget->setFont(toQFont(*control.props.font));
    if (!isTabStop(control))
        widget->setFocusPolicy(Qt::NoFocus);
    if (!control.props.visible)
        widget->hide();
    presentToScreenReaders(control, widget);
    controls_.emplace(std::string(control.name), std::make_unique<QtControl>(control, std::move(kind), scale_));
}

void QtWindowHost::presentToScreenReaders(const ControlDef& control, QWidget* widget)
{
    setReadingOrder(widget, control.tabIndex);
    switch (control.kind) {
    case ControlKind::Label:
        presentAs(widget, QAccessible::StaticText);
        break;
    case ControlKind::PictureBox:
        // A picture that does something when pressed (a navigation item)
        // is a button to press; one without a picture is a panel.
        if (control.props.picture.empty())
            presentAs(widget, QAccessible::Pane);
        else
            presentAs(widget, events_.handlesClick(control.name) ? QAccessible::PushButton : QAccessible::Graphic);
        break;
    case ControlKind::Image:
        presentAs(widget, QAccessible::Graphic);
        break;
    default:
        return; // Qt's own reading of buttons, text boxes and frames serves
    }
    if (events_.handlesClick(control.name))
        offerClick(widget);
    if (!control.props.accessibleName.empty())
        widget->setAccessibleName(fromBytes(control.props.accessibleName));
}

void QtWindowHost::applyAccessibleNames()
{
    // A control named by another one (a navigation picture by its label)
    // reads that control's caption, without its access key.
    for (const ControlDef& control : definition_.controls) {
        if (control.props.labelledBy.empty())
            continue;
        const QtControl& label = *controls_.at(std::string(control.props.labelledBy));
        QString name = ansiToDisplay(label.caption());
        name.remove(u'&');
        controls_.at(std::string(control.name))->widget()->setAccessibleName(name);
    }
}

void QtWindowHost::applyStacking()
{
    // Within each container the windowed control listed first lies on top;
    // labels and images lie beneath every windowed control.
    for (auto it = definition_.controls.rbegin(); it != definition_.controls.rend(); ++it)
        if (isWindowed(it->kind))
            controls_.at(std::string(it->name))->widget()->raise();
    for (const ControlDef& control : definition_.controls)
        if (!isWindowed(control.kind))
            controls_.at(std::string(control.name))->widget()->lower();
}

void QtWindowHost::applyTabOrder()
{
    std::vector<const ControlDef*> focusable;
    for (const ControlDef& control : definition_.controls)
        if (isTabStop(control) && control.tabIndex != NoTabIndex)
            focusable.push_back(&control);
    std::stable_sort(focusable.begin(), focusable.end(),
                     [](const ControlDef* a, const ControlDef* b) { return a->tabIndex < b->tabIndex; });
    for (const ControlDef* control : focusable)
        tabOrder_.push_back(controls_.at(std::string(control->name))->widget());
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        QWidget::setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
}

Control* QtWindowHost::control(std::string_view name)
{
    const auto found = controls_.find(name);
    return found == controls_.end() ? nullptr : found->second.get();
}

void QtWindowHost::setCaption(const QByteArray& caption)
{
    caption_ = caption;
    window_->setWindowTitle(ansiToDisplay(caption));
}

TwipsRect QtWindowHost::clientArea() const
{
    return {0, 0, scale_.toTwips(client_->width()), scale_.toTwips(client_->height())};
}

void QtWindowHost::dispatchClick(std::string_view name)
{
    const HandlerScope scope(window_);
    events_.controlClicked(name);
}

void QtWindowHost::tieToOpener()
{
    // A dialog stays above the window that opened it, and a modal one
    // cannot be raised beneath it: the window manager knows the opener as
    // the dialog's transient parent (WM_TRANSIENT_FOR on X11, the
    // toplevel's parent on Wayland). The opener does not own the dialog:
    // closing the opener leaves it open (closing()).
    if (definition_.window.dialog)
        tieToWindow(window_, handlingWindow());
}

void QtWindowHost::showFirst(bool modal)
{
    if (modal)
        window_->setWindowModality(Qt::ApplicationModal);
    tieToOpener();
    // The focus is placed before the window shows: a window that becomes
    // active without a focus widget hands the focus to the first widget of
    // its focus chain, and an option button that gets it that way keeps
    // the group's Tab stop even when another button of the group is the
    // chosen one.
    for (QWidget* widget : tabOrder_) {
        if (widget->isVisibleTo(window_) && widget->isEnabled()) {
            widget->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    window_->show();
    keepOnScreen(window_);
    window_->raise();
    window_->activateWindow();
    shown_ = true;
}

void QtWindowHost::bringToFront()
{
    // A window manager may offer Minimize though the window asks for no
    // such button: a minimised window comes back before it is raised.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtWindowHost::close()
{
    window_->close();
}

void QtWindowHost::showMessage(const QByteArray& title, const QByteArray& text)
{
    // Owned by the window: closing the window while the box is open takes
    // the box with it, which exec() survives.
    QMessageBox* box = newWarningBox(title, text, window_);
    box->setObjectName(QStringLiteral("messageBox"));
    box->exec();
}

void QtWindowHost::closing()
{
    if (closed_)
        return;
    closed_ = true;
    // A dialog tied to this window is a window of its own from now on: it
    // stays open, and so counts for the program's running on.
    if (QWindow* handle = window_->windowHandle())
        for (QWindow* other : QGuiApplication::topLevelWindows())
            if (other->transientParent() == handle)
                other->setTransientParent(nullptr);
    events_.windowClosed();
    // The window goes once the close has been handled; the host with it.
    window_->deleteLater();
    QObject::connect(window_, &QObject::destroyed, [this] { delete this; });
}

void QtWindowHost::clientResized()
{
    if (shown_ && !closed_)
        events_.windowResized();
}
