#pragma once

#include "ui/model/window_definition.h"
#include "ui/model/window_host.h"

#include <QByteArray>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ModalLoop;

// One window of the program: built from its definition when it is shown and
// not loaded, unloaded when it closes, so the next show builds it afresh.
// A window class derives from Form, handles Load and Resize by overriding
// Form_Load and Form_Resize, and registers a Click handler per control.
class Form : private WindowEvents {
public:
    explicit Form(const WindowDefinition& definition);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Modeless show: builds and loads the window if it is not loaded, then
    // shows it, brings it to the front and activates it; returns at once.
    void show();
    // Modal show: as show, and the other windows take no input until this
    // one has closed; returns only then.
    void showModal();
    // Closes the window and discards everything set at run time.
    void unload();

    // What is wrong with the window, one sentence a fault: its
    // definition's faults, and Click handlers that name nothing it defines.
    // Empty when it is sound.
    std::vector<std::string> problems() const;
    // Checks the windows once, at start-up, before the first of them shows:
    // a fault ends the program there with its reason, never later from
    // inside an event handler. Showing a window that is not sound, or
    // asking a window for a control it lacks, ends it the same way.
    static void requireSound(const std::vector<Form*>& windows);

    bool isLoaded() const { return host_ != nullptr; }
    std::string_view name() const { return definition_.window.name; }
    const WindowDefinition& definition() const { return definition_; }

    // A control of the loaded window, by name (a fault otherwise: see
    // requireSound).
    Control& control(std::string_view name);

    QByteArray caption() const;
    void setCaption(const QByteArray& caption);
    TwipsRect clientArea() const;

    // A message box over the loaded window (texts are Windows-1252 bytes, a
    // carriage return starts a new line); returns once the user has
    // dismissed it. Nothing happens when the window is not loaded.
    void showMessage(const QByteArray& title, const QByteArray& text);

    // The program's main window, which its other windows can bring back
    // once it has closed; its class names itself. Null while there is none.
    static void setMainWindow(Form* window);
    static Form* mainWindow();

    // Every loaded window, in the order they were loaded.
    static std::vector<Form*> loadedForms();
    // Closes every open window.
    static void unloadAll();

    // Called after a window has been shown (for modal windows, before the
    // call waits): whoever drives the windows from outside acts inside a modal
    // window through it.
    using ShowObserver = std::function<void(Form&)>;
    static void setShowObserver(ShowObserver observer);

protected:
    virtual void Form_Load() {}
    virtual void Form_Resize() {}
    // The window has closed; state that the class keeps for the loaded
    // window is discarded here.
    virtual void Form_Unload() {}

    void onClick(std::string_view controlName, std::function<void()> handler);

private:
    void controlClicked(std::string_view name) override;
    bool handlesClick(std::string_view name) const override;
    void windowResized() override;
    void windowClosed() override;
    void showWindow(bool modal);

    const WindowDefinition& definition_;
    WindowHost* host_ = nullptr;
    bool loading_ = false;
    ModalLoop* modalLoop_ = nullptr;
    std::map<std::string, std::function<void()>, std::less<>> clickHandlers_;
    std::vector<std::string> clickProblems_;
};
