#pragma once

#include "ui/model/window_definition.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <string_view>

// The seam between the window classes and the toolkit. The window classes
// see their controls and windows only through these interfaces; the adapter
// (qt_window_host.cpp) implements them with Qt widgets.

struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// One control of a loaded window, with the properties that the windows'
// code reads and writes. Positions and sizes are twips; texts are
// Windows-1252 bytes.
class Control {
public:
    virtual ~Control() = default;

    virtual QByteArray caption() const = 0;
    virtual void setCaption(const QByteArray& caption) = 0;

    // The contents of a text box. Taken by value so that a large document
    // can be moved in rather than copied.
    virtual void setText(QByteArray text) = 0;
    virtual QByteArray text() const = 0;

    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;

    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int twips) = 0;
    virtual void setTop(int twips) = 0;
    virtual void setWidth(int twips) = 0;
    virtual void setHeight(int twips) = 0;

    // An option button's Value: true for the selected button of its group.
    virtual bool value() const = 0;

    // What a screen reader calls the control, where its definition cannot
    // say (the viewer's text box is named after the document it shows).
    virtual void setAccessibleName(const QByteArray& name) = 0;

    // The keyboard focus: whether the control has it, and moving it there.
    virtual bool hasFocus() const = 0;
    virtual void setFocus() = 0;

    // A command of the window's own, beyond what its definition holds:
    // offered in the control's context menu under `caption` (Windows-1252,
    // an & before its access key), beside its keyboard shortcut (such as
    // "Ctrl+M"), which runs it while the window is active. Only a document
    // view has a context menu; the other kinds ignore it.
    virtual void addCommand(const QByteArray& caption, std::string_view shortcut, std::function<void()> run) = 0;
};

// What a built window reports back to the window class that owns it.
class WindowEvents {
public:
    virtual void controlClicked(std::string_view name) = 0;
    // Whether a click on the control does anything: a screen reader offers
    // its click as an action only then.
    virtual bool handlesClick(std::string_view name) const = 0;
    virtual void windowResized() = 0;
    // The window is closing, by the user or by the program; after this call
    // the host and its controls are gone.
    virtual void windowClosed() = 0;

protected:
    ~WindowEvents() = default;
};

// A window built from its definition. The host is owned by the toolkit
// window it wraps and goes away with it once the window has closed.
class WindowHost {
public:
    virtual ~WindowHost() = default;

    virtual Control* control(std::string_view name) = 0;

    virtual QByteArray caption() const = 0;
    virtual void setCaption(const QByteArray& caption) = 0;

    // The client area in twips: left and top 0, the current size.
    virtual TwipsRect clientArea() const = 0;

    // Shows the window for the first time: in place, raised, activated, with
    // the focus on the first control in tab order that can take it. A modal
    // window keeps every other window of the program from taking input.
    virtual void showFirst(bool modal) = 0;
    // Brings a window that is already shown to the front and activates it.
    virtual void bringToFront() = 0;
    // Closes the window; windowClosed() follows.
    virtual void close() = 0;

    // A message box over the window, with an OK button, that keeps every
    // window of the program from taking input until it is dismissed;
    // returns then. A carriage return in the text starts a new line. The
    // host may be gone when this returns, if the window was closed
    // meanwhile.
    virtual void showMessage(const QByteArray& title, const QByteArray& text) = 0;
};
