#include "ui/viewer/frm_text.h"

#include "state/shared_state.h"
#include "ui/viewer/document_read.h"
#include "ui/viewer/frm_text_definition.h"

FrmText::FrmText() : Form(frmTextDefinition)
{
}

FrmText::~FrmText() = default;

bool FrmText::isReading() const
{
    return read_ && !read_->finished();
}

void FrmText::Form_Load()
{
    offerMainWindow();
    showDocument();
}

void FrmText::offerMainWindow()
{
    // A viewer left open after the main window has closed would have no
    // way back to the program's menus: it brings the main window back,
    // built and loaded afresh as every show of a window that is not loaded
    // is. While the main window is open the same command brings it to the
    // front, as showing a loaded window does: a command that went grey, or
    // did nothing, would leave the user looking for a window that is
    // merely hidden behind others.
    Form* main = Form::mainWindow();
    if (!main)
        return;
    control("txtText").addCommand("Show the &Main Window", "Ctrl+M", [main] { main->show(); });
}

void FrmText::showDocument()
{
    setCaption("Orvanta - " + gsTextTitle);
    shownFile_ = gsTextFile;
    shownTitle_ = gsTextTitle;
    // Screen readers call the box by the document it shows.
    control("txtText").setAccessibleName(gsTextTitle);

    // The document is read off the main thread; the window shows an empty
    // box until it is there, and can be moved or closed meanwhile.
    control("txtText").setText({});
    read_ = std::make_unique<DocumentRead>(gsTextFile, MaxDocumentBytes, [this](std::optional<QByteArray> document) {
        if (document)
            control("txtText").setText(std::move(*document));
        else
            control("txtText").setText("File not found !!");
    });
}

void FrmText::Form_Resize()
{
    const TwipsRect area = clientArea();
    Control& text = control("txtText");
    text.setLeft(area.left);
    text.setTop(area.top);
    text.setWidth(area.width);
    text.setHeight(area.height);
}

void FrmText::Form_Unload()
{
    read_.reset();
    shownFile_.clear();
    shownTitle_.clear();
}

bool FrmText::isShowing(const QByteArray& file, const QByteArray& title) const
{
    return isLoaded() && file == shownFile_ && title == shownTitle_;
}

void FrmText::reloadDocument()
{
    // What a fresh Load shows, in the window as it stands.
    if (isLoaded())
        showDocument();
}

FrmText& frmText()
{
    static FrmText window;
    return window;
}
