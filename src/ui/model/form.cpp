/*
 * Carries a window from its first show to its close. showWindow checks the definition, has the
 * toolkit build a host, registers the window as loaded and runs Form_Load before anything is
 * visible. A non-null host_ is what marks a window as loaded, and windowClosed clears it. Clicks,
 * resizes and the close come back from the host through the WindowEvents overrides. The loaded
 * list, the main window and the show observer are shared by all windows.
 */
#include "ui/model/form.h"

#include "ui/model/definition_check.h"
#include "ui/model/toolkit.h"

#include <QtGlobal>

#include <algorithm>

namespace {

std::vector<Form*>& loadedRegistry()
{
    static std::vector<Form*> forms;
    return forms;
}

// A programming error found while the program runs: Qt calls the windows'
// code from its event loop, which no exception may leave, so the program
// ends here with the reason.
[[noreturn]] void fault(const std::string& reason)
{
    qFatal("%s", reason.c_str());
}

Form*& mainWindowSlot()
{
    static Form* window = nullptr;
    return window;
}

Form::ShowObserver& showObserver()
{
    static Form::ShowObserver observer;
    return observer;
}

} // namespace

Form::Form(const WindowDefinition& definition) : definition_(definition)
{
}

std::vector<std::string> Form::problems() const
{
    std::vector<std::string> problems;
    for (const std::string& problem : definitionProblems(definition_))
        problems.push_back("window " + std::string(name()) + ": " + problem);
    // These already carry their window prefix from onClick.
    problems.insert(problems.end(), clickProblems_.begin(), clickProblems_.end());
    return problems;
}

// Gathers the faults of all the windows before ending the program, so one run reports them
// together, one to a line.
void Form::requireSound(const std::vector<Form*>& windows)
{
    std::string reasons;
    for (const Form* window : windows)
        for (const std::string& problem : window->problems())
            reasons += (reasons.empty() ? "" : "\n") + problem;
    if (!reasons.empty())
        fault(reasons);
}

// The derived part is already destroyed here, so a windowClosed() that arrives during this unload
// runs Form's own empty Form_Unload.
Form::~Form()
{
    if (host_)
        unload();
    if (mainWindowSlot() == this)
        mainWindowSlot() = nullptr;
}

void Form::setMainWindow(Form* window)
{
    mainWindowSlot() = window;
}

Form* Form::mainWindow()
{
    return mainWindowSlot();
}

void Form::show()
{
    showWindow(false);
}

void Form::showModal()
{
    showWindow(true);
    if (!host_)
        return; // Load or an observer closed it already
    const std::unique_ptr<ModalLoop> loop = toolkit().newModalLoop();
    // Set before run() so that windowClosed can end the loop, and cleared afterwards because the
    // loop dies with this call.
    modalLoop_ = loop.get();
    loop->run();
    modalLoop_ = nullptr;
}

void Form::showWindow(bool modal)
{
    if (host_) {
        host_->bringToFront();
    } else {
        // A faulty definition shows before the window does, rather than as
        // a window that misbehaves.
        if (const std::vector<std::string> problems = this->problems(); !problems.empty())
            fault(problems.front());
        host_ = toolkit().buildWindow(definition_, *this);
        loadedRegistry().push_back(this);
        // host_ is already set, so Form_Load can reach its controls. Resizes it causes are held
        // back until the windowResized call below.
        loading_ = true;
        Form_Load();
        loading_ = false;
        if (!host_)
            return; // Load unloaded the window
        host_->showFirst(modal);
        // The first Resize comes when the window is first shown.
        windowResized();
    }
    // Form_Resize may have closed the window, hence the second test of host_.
    if (host_ && showObserver())
        showObserver()(*this);
}

// host_ stays set here; windowClosed clears it.
void Form::unload()
{
    if (host_)
        host_->close();
}

Control& Form::control(std::string_view name)
{
    if (!host_)
        fault("control " + std::string(name) + " of " + std::string(this->name()) + ", which is not loaded");
    Control* found = host_->control(name);
    if (!found)
        fault("no control named " + std::string(name) + " in " + std::string(this->name()));
    return *found;
}

QByteArray Form::caption() const
{
    return host_ ? host_->caption() : QByteArray();
}

void Form::setCaption(const QByteArray& caption)
{
    if (host_)
        host_->setCaption(caption);
}

void Form::showMessage(const QByteArray& title, const QByteArray& text)
{
    if (host_)
        host_->showMessage(title, text);
}

TwipsRect Form::clientArea() const
{
    return host_ ? host_->clientArea() : TwipsRect{};
}

std::vector<Form*> Form::loadedForms()
{
    return loadedRegistry();
}

void Form::unloadAll()
{
    // Newest first, so that a modal window closes before the window that
    // opened it.
    const std::vector<Form*> forms = loadedRegistry();
    // Walks a copy, because windowClosed erases from the registry: windows loaded as A, B, C close
    // as C, B, A.
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        (*it)->unload();
}

void Form::setShowObserver(ShowObserver observer)
{
    showObserver() = std::move(observer);
}

void Form::onClick(std::string_view controlName, std::function<void()> handler)
{
    if (!definesName(definition_, controlName)) {
        clickProblems_.push_back("window " + std::string(name()) + ": a Click handler for " + std::string(controlName)
                                 + ", which it does not define");
        return;
    }
    // A second handler for the same name replaces the first.
    clickHandlers_.insert_or_assign(std::string(controlName), std::move(handler));
}

void Form::controlClicked(std::string_view name)
{
    const auto handler = clickHandlers_.find(name);
    if (handler != clickHandlers_.end())
        handler->second();
}

bool Form::handlesClick(std::string_view name) const
{
    return clickHandlers_.find(name) != clickHandlers_.end();
}

// Resizes reported while the host is still being built find host_ null and are dropped.
void Form::windowResized()
{
    if (host_ && !loading_)
        Form_Resize();
}

// Form_Unload runs with the window already unloaded, so control() would end the program there. The
// loop quits last, so showModal returns only after Form_Unload has finished.
void Form::windowClosed()
{
    host_ = nullptr;
    auto& forms = loadedRegistry();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    Form_Unload();
    if (modalLoop_)
        modalLoop_->quit();
}
