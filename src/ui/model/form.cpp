#include "ui/model/form.h"

#include "ui/model/definition_check.h"
#include "ui/model/toolkit.h"

#include <algorithm>
#include <stdexcept>

namespace {

std::vector<Form*>& loadedRegistry()
{
    static std::vector<Form*> forms;
    return forms;
}

Form::ShowObserver& showObserver()
{
    static Form::ShowObserver observer;
    return observer;
}

} // namespace

Form::Form(const WindowDefinition& definition) : definition_(definition)
{
    // A faulty definition is a programming error: it shows at once, the
    // first time the window class is made, rather than as a window that
    // misbehaves.
    const std::vector<std::string> problems = definitionProblems(definition);
    if (!problems.empty())
        throw std::logic_error("window " + std::string(definition.window.name) + ": " + problems.front());
}

Form::~Form()
{
    if (host_)
        unload();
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
    modalLoop_ = loop.get();
    loop->run();
    modalLoop_ = nullptr;
}

void Form::showWindow(bool modal)
{
    if (host_) {
        host_->bringToFront();
    } else {
        host_ = toolkit().buildWindow(definition_, *this);
        loadedRegistry().push_back(this);
        loading_ = true;
        Form_Load();
        loading_ = false;
        if (!host_)
            return; // Load unloaded the window
        host_->showFirst(modal);
        // The first Resize comes when the window is first shown.
        windowResized();
    }
    if (host_ && showObserver())
        showObserver()(*this);
}

void Form::unload()
{
    if (host_)
        host_->close();
}

Control& Form::control(std::string_view name)
{
    if (!host_)
        throw std::logic_error("control of a window that is not loaded: " + std::string(name));
    Control* found = host_->control(name);
    if (!found)
        throw std::logic_error("no control named " + std::string(name) + " in " + std::string(this->name()));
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
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        (*it)->unload();
}

void Form::setShowObserver(ShowObserver observer)
{
    showObserver() = std::move(observer);
}

void Form::onClick(std::string_view controlName, std::function<void()> handler)
{
    if (!definesName(definition_, controlName))
        throw std::logic_error("a Click handler for " + std::string(controlName) + ", which " + std::string(name())
                               + " does not define");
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

void Form::windowResized()
{
    if (host_ && !loading_)
        Form_Resize();
}

void Form::windowClosed()
{
    host_ = nullptr;
    auto& forms = loadedRegistry();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    Form_Unload();
    if (modalLoop_)
        modalLoop_->quit();
}
