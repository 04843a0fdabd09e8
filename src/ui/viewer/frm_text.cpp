#include "ui/viewer/frm_text.h"

#include "cd/cd_path.h"
#include "cd/raw_file.h"
#include "state/shared_state.h"
#include "ui/viewer/frm_text_definition.h"

#include <optional>

namespace {

// The whole document as raw bytes, or nothing when it cannot be shown:
// missing, not a regular file, unreadable, or too large to hold. The file
// is closed again before this returns, either way.
std::optional<QByteArray> readDocument(const QByteArray& storedPath)
{
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return std::nullopt;
    RawFile file = readWholeFile(*path, MaxDocumentBytes);
    if (!file.ok())
        return std::nullopt;
    return std::move(file.bytes);
}

} // namespace

FrmText::FrmText() : Form(frmTextDefinition)
{
}

void FrmText::Form_Load()
{
    setCaption("Orvanta - " + gsTextTitle);
    shownFile_ = gsTextFile;
    shownTitle_ = gsTextTitle;

    std::optional<QByteArray> document = readDocument(gsTextFile);
    if (document)
        control("txtText").setText(std::move(*document));
    else
        control("txtText").setText("File not found !!");
    // Screen readers call the box by the document it shows.
    control("txtText").setAccessibleName(gsTextTitle);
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
        Form_Load();
}

FrmText& frmText()
{
    static FrmText window;
    return window;
}
