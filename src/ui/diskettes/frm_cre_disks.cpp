#include "ui/diskettes/frm_cre_disks.h"

#include "state/shared_state.h"
#include "ui/diskettes/frm_cre_disks_definition.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/model/multiline_text.h"

FrmCreDisks::FrmCreDisks() : Form(frmCreDisksDefinition)
{
    onClick("cmdDisk0", [this] { cmdDisk0_Click(); });
    onClick("cmdDisk1", [this] { cmdDisk1_Click(); });
    onClick("cmdDisk2", [this] { cmdDisk2_Click(); });
    onClick("cmdDiskAll", [this] { cmdDiskAll_Click(); });
}

void FrmCreDisks::Form_Load()
{
    const QByteArray text = multiLineText({
        "Some older systems does not have the ability to boot from CD. ",
        "You may also have a special hard disk device not supported by the ",
        "default installation CD.",
        "In those cases you can still install Orvanta by creating installation",
        "diskettes and restart your system with the first diskette (disk #0).",
    });
    control("lblInstruct").setCaption(text);
}

void FrmCreDisks::cmdDisk0_Click()
{
    writeDiskette(gsDisk0, "Disk #0");
}

void FrmCreDisks::cmdDisk1_Click()
{
    writeDiskette(gsDisk1, "Disk #1");
}

void FrmCreDisks::cmdDisk2_Click()
{
    writeDiskette(gsDisk2, "Disk #2");
}

void FrmCreDisks::cmdDiskAll_Click()
{
    // The three in turn. Each write dialog closes itself, whether the user
    // continued, cancelled or closed it, so the next one follows at once;
    // nothing waits for the writer of the one before.
    writeDiskette(gsDisk0, "Disk #0");
    writeDiskette(gsDisk1, "Disk #1");
    writeDiskette(gsDisk2, "Disk #2");
}

void FrmCreDisks::writeDiskette(const QByteArray& image, const QByteArray& title)
{
    gsDiskImage = image;
    gsDiskTitle = title;
    frmDoDisk().showModal();
}

FrmCreDisks& frmCreDisks()
{
    static FrmCreDisks window;
    return window;
}
