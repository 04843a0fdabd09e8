/*
 * Opens the guide documents behind two buttons of the main window. Both handlers go through
 * openGuide, which reports the first check that fails and stops there.
 */
#include "ui/main/guide_documents.h"

#include "cd/cd_path.h"
#include "cd/raw_file.h"
#include "state/shared_state.h"
#include "ui/model/desktop.h"

namespace {

void report(const QByteArray& guide, const QByteArray& problem)
{
    showWarning("Orvanta", "Cannot open the " + guide + ".\n\n" + problem);
}

// The key is used only in the message about an empty setting. The path must be known to exist
// before isRegularFile reads it through *path, so the order of the checks matters.
void openGuide(const QByteArray& storedPath, const QByteArray& guide, const QByteArray& key)
{
    if (storedPath.isEmpty())
        return report(guide, "No document is named for it: the key " + key
                                 + " in section TEXTS of orvwin.ini is missing or empty.");
    const std::optional<QByteArray> path = resolveCdPath(storedPath);
    if (!path)
        return report(guide, "The document " + storedPath + " was not found.");
    if (!isRegularFile(*path))
        return report(guide, storedPath + " is not a document.");
    if (!openWithDefaultApplication(*path))
        report(guide, "No application on this desktop opens " + storedPath + ".");
}

} // namespace

void cmdStartPlanGuide_Click()
{
    openGuide(gsPlanningGuide, "Planning Guide", "PLANNINGGUIDE");
}

void cmdViewLVM_Click()
{
    openGuide(gsUsingLVM, "UsingLVM guide", "USINGLVM");
}
