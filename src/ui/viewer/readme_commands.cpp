#include "ui/viewer/readme_commands.h"

#include "state/shared_state.h"
#include "ui/viewer/frm_text.h"

namespace {

void showReadme(const QByteArray& path, const QByteArray& title)
{
    gsTextFile = path;
    gsTextTitle = title;
    FrmText& viewer = frmText();
    // Showing a loaded window only brings it to the front, so a viewer left
    // open on another document would keep showing that one.
    if (viewer.isLoaded() && !viewer.isShowing(gsTextFile, gsTextTitle))
        viewer.reloadDocument();
    viewer.show();
}

} // namespace

void mnu_readmeorv_Click()
{
    showReadme(gsReadmeOrv, "ReadME.Orv");
}

void mnu_readmetxt_Click()
{
    showReadme(gsReadmeTxt, "ReadME.TXT");
}

void mnu_readmeadd_Click()
{
    showReadme(gsReadmeAdd, "ReadME.ADD");
}
