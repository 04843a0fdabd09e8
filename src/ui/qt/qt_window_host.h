#pragma once

#include "ui/model/twips.h"
#include "ui/model/window_definition.h"
#include "ui/model/window_host.h"
#include "ui/qt/qt_control.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenuBar;
class QtWindowHost;

// The toplevel window whose control's Click handler is running, if any: a
// dialog shown from the handler was opened by it.
QWidget* windowHandlingAClick();
// Makes `opener` the dialog's transient parent (WM_TRANSIENT_FOR on X11,
// the toplevel's parent on Wayland), before the dialog is first shown;
// without changing who owns the dialog. Nothing happens without an opener.
void tieToWindow(QWidget* dialog, QWidget* opener);

// The toplevel window of a form: reports its closing to the host. A
// dialog with a Close in its title bar closes on Escape too, as people
// expect of a dialog: exactly as that Close does.
class FormWindow : public QWidget {
public:
    explicit FormWindow(QtWindowHost& host);
    void setClosesOnEscape(bool closes) { closesOnEscape_ = closes; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QtWindowHost& host_;
    bool closesOnEscape_ = false;
};

// The client area below the menu bar: reports size changes to the host.
class ClientArea : public QWidget {
public:
    ClientArea(QWidget* parent, QtWindowHost& host);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QtWindowHost& host_;
};

// A window built from its definition with Qt widgets.
class QtWindowHost final : public WindowHost {
public:
    QtWindowHost(const WindowDefinition& definition, WindowEvents& events);
    ~QtWindowHost() override;

    Control* control(std::string_view name) override;
    QByteArray caption() const override { return caption_; }
    void setCaption(const QByteArray& caption) override;
    TwipsRect clientArea() const override;
    void showFirst(bool modal) override;
    void bringToFront() override;
    void close() override;
    void showMessage(const QByteArray& title, const QByteArray& text) override;

    QWidget* window() const { return window_; }

    // Called by the toolkit windows.
    void closing();
    void clientResized();

private:
    void dispatchClick(std::string_view name);
    void tieToOpener();
    void buildControl(const ControlDef& control);
    QWidget* containerArea(std::string_view name);
    void applyStacking();
    void applyTabOrder();
    void presentToScreenReaders(const ControlDef& control, QWidget* widget);
    void applyAccessibleNames();
    void buildMenus();
    void placeWindow();

    const WindowDefinition& definition_;
    WindowEvents& events_;
    TwipsScale scale_;
    FormWindow* window_;
    ClientArea* client_;
    QMenuBar* menuBar_ = nullptr;
    QByteArray caption_;
    std::map<std::string, std::unique_ptr<QtControl>, std::less<>> controls_;
    std::vector<QWidget*> tabOrder_;
    bool shown_ = false;
    bool closed_ = false;
};
