/*
 * Collects pointers to the windows that their accessors return; the caller must not delete them.
 */
#include "ui/main/all_windows.h"

#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/viewer/frm_text.h"

std::vector<Form*> allWindows()
{
    return {&frmMain(), &frmText(), &frmCreDisks(), &frmDoDisk(), &frmAbout()};
}
