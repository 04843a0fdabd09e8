#include "ui/diskettes/frm_do_disk.h"

#include "platform/start_program.h"
#include "state/shared_state.h"
#include "ui/diskettes/frm_do_disk_definition.h"
#include "ui/diskettes/writer_failure_message.h"

FrmDoDisk::FrmDoDisk() : Form(frmDoDiskDefinition)
{
    onClick("cmdOK", [this] { cmdOK_Click(); });
    onClick("cmdCancel", [this] { cmdCancel_Click(); });
}

void FrmDoDisk::Form_Load()
{
    setCaption("Orvanta - Create diskette: " + gsDiskTitle);
    // One sentence; the label wraps it at its width. The drive choice is
    // left as the definition has it: drive A:.
    control("lblInstruct")
        .setCaption(QByteArray("Insert a blank formatted disk into ") + "your drive and click Continue "
                    + "to create the disk");
}

void FrmDoDisk::cmdOK_Click()
{
    // The writer, its image file and the drive, exactly so: nothing quoted,
    // nothing trimmed. Only optA decides the drive.
    QByteArray commandLine = gsDiskWriter + " " + gsDiskImage;
    if (control("optA").value())
        commandLine += " A:";
    else
        commandLine += " B:";

    const ProgramStart start = startProgram(commandLine);
    // The user learns that this diskette was not written; the dialog then
    // closes as after a start, and "All at once" goes on.
    if (!start.started())
        showMessage(caption(), writerFailureMessage(gsDiskWriter, start));
    unload();
}

void FrmDoDisk::cmdCancel_Click()
{
    unload();
}

FrmDoDisk& frmDoDisk()
{
    static FrmDoDisk window;
    return window;
}
