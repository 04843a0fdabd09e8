#pragma once

#include <QString>
#include <QStringList>

// Whether Qt will find a display to open windows on. Qt aborts where it
// finds none, with "Could not load the Qt platform plugin" and the advice
// to reinstall the program, which is wrong: so a program looks first, the
// way Qt chooses its platform, and says itself what is missing.
//
// Qt takes the platform from a -platform argument, else from
// QT_QPA_PLATFORM (a list separated by ';', each tried in turn), else
// Wayland where WAYLAND_DISPLAY is set or the session is a Wayland one,
// then X11. X11 needs DISPLAY and a server that lets the user in; Wayland a
// compositor's socket; and each needs Qt's plugin for it, which a package
// of its own brings (Wayland's is qt6-wayland): a Wayland desktop without
// it makes Qt abort just the same. Any other platform (offscreen, vnc, ...)
// is Qt's to start.
struct DisplayProbe {
    bool found = false;
    // When none was found, why, as a clause for a sentence: "neither DISPLAY
    // nor WAYLAND_DISPLAY is set", "the X display \":5\" (DISPLAY) cannot be
    // opened", "the Wayland display \"wayland-0\" (WAYLAND_DISPLAY) cannot
    // be used: Qt's Wayland platform plugin is not installed (the Debian
    // package qt6-wayland)".
    QString problem;
};

// `argc` and `argv` are the arguments the toolkit will be given.
DisplayProbe probeDisplay(int argc, const char* const* argv);
// The same, with Qt's platform plugins looked for in `pluginFolders` alone.
DisplayProbe probeDisplay(int argc, const char* const* argv, const QStringList& pluginFolders);

// The folders that Qt looks in for a platform plugin, in its order: the
// one that -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH names, then
// "platforms" in each of Qt's library paths (QT_PLUGIN_PATH, Qt's installed
// plugins, the program's own folder).
QStringList platformPluginFolders(int argc, const char* const* argv);
