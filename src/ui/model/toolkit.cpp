/*
 * Keeps the one installed toolkit and forwards the free desktop functions to it.
 */
#include "ui/model/toolkit.h"

#include "ui/model/desktop.h"

#include <QtGlobal>

namespace {

Toolkit*& installedToolkit()
{
    static Toolkit* installed = nullptr;
    return installed;
}

} // namespace

void installToolkit(Toolkit* toolkit)
{
    // Stores only the pointer: a second call replaces the first toolkit without deleting it.
    installedToolkit() = toolkit;
}

Toolkit& toolkit()
{
    if (!installedToolkit())
        qFatal("no toolkit installed: start-up installs one before the first window");
    return *installedToolkit();
}

bool openWithDefaultApplication(const QByteArray& nativePath)
{
    return toolkit().openWithDefaultApplication(nativePath);
}

void showWarning(const QByteArray& caption, const QByteArray& text)
{
    toolkit().showWarning(caption, text);
}
