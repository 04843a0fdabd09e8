/*
 * Supplies the wording that FrmMain puts into its labels and status line for each section. Most of
 * it is fixed; welcomeStatus and contentsText also draw on the start place and the shared
 * settings. Each call builds its text anew, so the contents panel shows the values as they stand
 * when its section is chosen.
 */
#include "ui/main/section_texts.h"

#include "cd/ansi_text.h"
#include "state/shared_state.h"
#include "state/start_place.h"
#include "ui/model/multiline_text.h"

namespace sectionTexts {

// A start problem takes the place of the tagline, and returns each time the Welcome section is
// chosen. The two leading spaces, which every status text here has, set the words off from the
// edge of the label.
QByteArray welcomeStatus()
{
    // What went wrong in finding the CD is the first thing the user sees.
    if (!startPlace().problem.isEmpty())
        return "  " + startPlace().problem;
    // The QByteArray is needed: Tagline is a plain character pointer, and two of those cannot be
    // joined with +.
    return QByteArray("  ") + Tagline;
}

// The quoted button name must match the caption of cmdStartPlanGuide.
QByteArray planningText()
{
    return multiLineText({
        "There are many significant technologies in Orvanta. JFS,LVM,SMP,",
        "new TCP/IP stacks... As with any new technologies, there is a learning",
        "curve involved. If you're deploying Orvanta to a number of stations in",
        "a business environment, a careful planning goes a long way in helping a",
        "smooth roll out of this new operation system.",
        "",
        "Select 'Planning Guide' to diplay the file migrate.pdf using the Acrobat",
        "Reader",
        "",
        "Although the planning guide was written for an earlier server edition,",
        "much of the information it contains is very useful for Orvanta",
    });
}

QByteArray planningStatus()
{
    return "  Orvanta - Installation planning";
}

// Likewise, 'View UsingLVM' is the caption of cmdViewLVM.
QByteArray lvmText()
{
    return multiLineText({
        "The Logical Volume Manager (LVM) enables you to create and manage",
        "volumes on the hard disks in your system.",
        "",
        "You can perform the following tasks with LVM:",
        "",
        "+ Create compatibility volumes (partitions)",
        "+ Create volumes that span physical disks",
        "+ Delete compatibility volumes (partitions)",
        "+ Delete logical volumes",
        "",
        "LVM can also be used after installation to perform additional configuration,",
        "if necessary",
        "",
        "Select 'View UsingLVM' for more information on LVM",
    });
}

QByteArray lvmStatus()
{
    return "  Orvanta - Volume management";
}

QByteArray installText()
{
    return multiLineText({
        "As with any other operating system, installing Orvanta requires",
        "careful advance planning. Before starting, make sure you have read the",
        "information in the previous sections and if you are installing Orvanta",
        "onto an existing system:",
        "Be sure to have a reliable set of backup for your data !!",
    });
}

// Goes into the label inside the frame that also holds cmdDisk, the 'Create Diskettes' button it
// mentions; installText fills the label above that frame.
QByteArray floppyCdText()
{
    return multiLineText({
        "If your system supports bootable CD just insert the Orvanta",
        " installation CD and restart your system.",
        "",
        "Some systems may need to start the installation from diskettes,",
        "If you need it, select 'Create Diskettes' to create bootable",
        "install diskettes.",
    });
}

QByteArray installStatus()
{
    return "  Orvanta - Installation";
}

namespace {

// Keeps a line from ending at its colon. With gsDisk1 empty, the panel reads "+ Installation
// diskette #1: (not named in orvwin.ini)". Only emptiness is tested, not whether the file exists.
QByteArray nameOrAbsent(const QByteArray& value)
{
    return value.isEmpty() ? QByteArray("(not named in orvwin.ini)") : value;
}

// Which folder the program took for the CD, so that the user knows whose
// settings and whose writer these are.
QByteArray cdFolderLine()
{
    if (startPlace().cdFolder.isEmpty())
        return "No installation CD was found.";
    // The folder is a native path, while label texts are Windows-1252, hence the conversion.
    return "This CD is the folder " + nativePathToAnsi(startPlace().cdFolder);
}

} // namespace

QByteArray contentsText()
{
    // The names appear just as the settings give them, without being looked up on the CD.
    return multiLineText({
        "Besides Orvanta itself, this installation CD holds:",
        "",
        "+ The main readme document: " + nameOrAbsent(gsReadmeOrv),
        "+ The second readme document: " + nameOrAbsent(gsReadmeTxt),
        "+ The readme addendum: " + nameOrAbsent(gsReadmeAdd),
        "+ The installation planning guide: " + nameOrAbsent(gsPlanningGuide),
        "+ The guide to LVM: " + nameOrAbsent(gsUsingLVM),
        "+ Installation diskette #0: " + nameOrAbsent(gsDisk0),
        "+ Installation diskette #1: " + nameOrAbsent(gsDisk1),
        "+ Installation diskette #2: " + nameOrAbsent(gsDisk2),
        "+ The diskette image writer: " + nameOrAbsent(gsDiskWriter),
        "",
        "Choose the readme documents from the Help menu; create the",
        "diskettes with 'Create Diskettes' in the Install section.",
        "",
        cdFolderLine(),
    });
}

QByteArray contentsStatus()
{
    return "  Orvanta - CD contents";
}

} // namespace sectionTexts
