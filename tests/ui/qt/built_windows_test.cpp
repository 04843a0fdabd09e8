// Every window as the adapter builds it from its definition, before its
// Load changes anything: each control the widget of its kind, in its
// container, at its rectangle, with its caption and font, in its tab
// order; each window at its place, with its title, border and menus. The
// rows are the definitions themselves, so a control moved in its
// definition needs no edit here; what the windows' code changes at run
// time (a panel that moves, a caption that Load sets) is tested with the
// windows.
#include "cd/ansi_text.h"
#include "clicks.h"
#include "test_support.h"
#include "ui/about/frm_about_definition.h"
#include "ui/diskettes/frm_cre_disks_definition.h"
#include "ui/diskettes/frm_do_disk_definition.h"
#include "ui/main/frm_main_definition.h"
#include "ui/model/toolkit.h"
#include "ui/qt/frame_widget.h"
#include "ui/qt/image_widget.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"
#include "ui/qt/qt_values.h"
#include "ui/text_view/text_view.h"
#include "ui/viewer/frm_text_definition.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

Q_DECLARE_METATYPE(const WindowDefinition*)
Q_DECLARE_METATYPE(const ControlDef*)

namespace {

const WindowDefinition* const Definitions[] = {&frmMainDefinition, &frmTextDefinition, &frmCreDisksDefinition,
                                               &frmDoDiskDefinition, &frmAboutDefinition};

QString str(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// A window built straight from its definition, with no window class: no
// Load runs, no handler is registered.
class BuiltWindow final : private WindowEvents {
public:
    explicit BuiltWindow(const WindowDefinition& definition)
        : name_(definition.window.name), host_(toolkit().buildWindow(definition, *this))
    {
        host_->showFirst(false);
    }
    ~BuiltWindow()
    {
        if (host_)
            host_->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BuiltWindow(const BuiltWindow&) = delete;
    BuiltWindow& operator=(const BuiltWindow&) = delete;

    QWidget* window() const { return testing::windowOf(name_); }
    QWidget* widget(std::string_view control) const { return testing::widgetOf<QWidget>(name_, control); }

private:
    void controlClicked(std::string_view) override {}
    bool handlesClick(std::string_view) const override { return false; }
    void windowResized() override {}
    void windowClosed() override { host_ = nullptr; }

    std::string_view name_;
    WindowHost* host_;
};

bool isOfKind(QWidget* widget, const ControlDef& control)
{
    switch (control.kind) {
    case ControlKind::Label:
        return qobject_cast<LabelWidget*>(widget);
    case ControlKind::CommandButton:
        return qobject_cast<QPushButton*>(widget);
    case ControlKind::OptionButton:
        return qobject_cast<QRadioButton*>(widget);
    case ControlKind::TextBox:
        // A read-only unwrapped box is the document view.
        return isDocumentView(control) ? dynamic_cast<TextView*>(widget) != nullptr
                                       : qobject_cast<QPlainTextEdit*>(widget) != nullptr;
    case ControlKind::Frame:
        return dynamic_cast<FrameWidget*>(widget);
    case ControlKind::PictureBox:
        return qobject_cast<PictureBoxWidget*>(widget);
    case ControlKind::Image:
        return dynamic_cast<ImageWidget*>(widget);
    }
    return false;
}

// The captions of a menu's items, "-" for a separator.
QStringList itemsOf(const QList<QAction*>& actions)
{
    QStringList items;
    for (const QAction* action : actions)
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return items;
}

} // namespace

class BuiltWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing::closeAllWindows(); }

    void controlIsAsDefined_data();
    void controlIsAsDefined();
    void windowIsAsDefined_data();
    void windowIsAsDefined();
};

void BuiltWindowsTest::controlIsAsDefined_data()
{
    QTest::addColumn<const WindowDefinition*>("definition");
    QTest::addColumn<const ControlDef*>("control");
    for (const WindowDefinition* definition : Definitions)
        for (const ControlDef& control : definition->controls)
            QTest::addRow("%s.%s", definition->window.name.data(), control.name.data()) << definition << &control;
}

void BuiltWindowsTest::controlIsAsDefined()
{
    QFETCH(const WindowDefinition*, definition);
    QFETCH(const ControlDef*, control);

    const BuiltWindow built(*definition);
    QWidget* widget = built.widget(control->name);
    QVERIFY(widget);
    QVERIFY2(isOfKind(widget, *control), widget->metaObject()->className());
    QCOMPARE(testing::containerOf(widget), str(control->container));

    QRect expected = testing::pixelsOf(QRect(control->left, control->top, control->width, control->height));
    if (control->props.autoSize) // the picture's own pixel size, whatever the stored one
        expected.setSize(QPixmap(resourcePath(control->props.picture)).size());
    QCOMPARE(widget->geometry(), expected);
    QCOMPARE(widget->isVisibleTo(widget->parentWidget()), control->props.visible);

    switch (control->kind) {
    case ControlKind::Label:
    case ControlKind::CommandButton:
    case ControlKind::OptionButton:
    case ControlKind::Frame:
        QCOMPARE(testing::textOf(widget),
                 ansiToDisplay(QByteArray(control->caption.data(), qsizetype(control->caption.size()))));
        break;
    default:
        break;
    }
    if (control->props.font) {
        QCOMPARE(widget->font().pointSizeF(), control->props.font->points);
        QCOMPARE(widget->font().bold(), control->props.font->weight >= 700);
        QCOMPARE(widget->font().italic(), control->props.font->italic);
    }

    // The focus passes the window's focus-taking controls in the order of
    // their tab indices; this control stands between the ones around it.
    if (!isTabStop(*control)) {
        QCOMPARE(widget->focusPolicy(), Qt::NoFocus);
        return;
    }
    std::vector<const ControlDef*> order;
    for (const ControlDef& other : definition->controls)
        if (isTabStop(other))
            order.push_back(&other);
    std::sort(order.begin(), order.end(),
              [](const ControlDef* a, const ControlDef* b) { return a->tabIndex < b->tabIndex; });
    const auto at = std::find(order.begin(), order.end(), control);
    const ControlDef* next = at + 1 == order.end() ? order.front() : *(at + 1);
    QWidget* following = widget->nextInFocusChain();
    while (following != widget
           && !(following->focusPolicy() & Qt::TabFocus && definition->find(following->objectName().toStdString())))
        following = following->nextInFocusChain();
    QCOMPARE(following->objectName(), str(next->name));
}

void BuiltWindowsTest::windowIsAsDefined_data()
{
    QTest::addColumn<const WindowDefinition*>("definition");
    for (const WindowDefinition* definition : Definitions)
        QTest::newRow(definition->window.name.data()) << definition;
}

void BuiltWindowsTest::windowIsAsDefined()
{
    QFETCH(const WindowDefinition*, definition);
    const WindowSettings& settings = definition->window;

    const BuiltWindow built(*definition);
    QWidget* window = built.window();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(),
             ansiToDisplay(QByteArray(settings.caption.data(), qsizetype(settings.caption.size()))));
    // The client area at its place on the screen, of its size.
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("clientArea"));
    QVERIFY(client);
    QCOMPARE(QRect(client->mapToGlobal(QPoint(0, 0)), client->size()),
             testing::pixelsOf(QRect(settings.left, settings.top, settings.width, settings.height)));
    QCOMPARE(window->minimumSize() == window->maximumSize(), settings.borderStyle == BorderStyle::FixedDialog);
    QCOMPARE(bool(window->windowFlags() & Qt::WindowSystemMenuHint), settings.controlBox);
    QCOMPARE(bool(window->windowFlags() & Qt::WindowMinimizeButtonHint), settings.minButton);
    QCOMPARE(bool(window->windowFlags() & Qt::WindowMaximizeButtonHint), settings.maxButton);
    QCOMPARE(window->windowIcon().isNull(), settings.icon.empty());

    // The menu tree: the menu bar's items, and each item's drop-down menu.
    auto* menuBar = window->findChild<QMenuBar*>();
    QCOMPARE(menuBar != nullptr, !definition->menus.empty());
    for (const MenuDef& menu : definition->menus) {
        if (!menu.under.empty())
            continue;
        QStringList expected;
        for (const MenuDef& item : definition->menus)
            if (item.under == menu.name)
                expected << str(item.caption);
        auto* dropDown = window->findChild<QMenu*>(str(menu.name));
        QVERIFY(dropDown);
        QCOMPARE(dropDown->title(), str(menu.caption));
        QCOMPARE(itemsOf(dropDown->actions()), expected);
    }
    if (menuBar) {
        QStringList topLevel;
        for (const MenuDef& menu : definition->menus)
            if (menu.under.empty())
                topLevel << str(menu.caption);
        QCOMPARE(itemsOf(menuBar->actions()), topLevel);
    }
}

ORVWIN_TEST_MAIN(BuiltWindowsTest)
#include "built_windows_test.moc"
