#pragma once

#include <QString>

// Whether Qt will find a display to open windows on. Qt aborts where it
// finds none, with "Could not load the Qt platform plugin" and the advice
// to reinstall the program, which is wrong: so a program looks first, the
// way Qt chooses its platform, and says itself what is missing.
//
// Qt takes the platform from a -platform argument, else from
// QT_QPA_PLATFORM (a list separated by ';', each tried in turn), else
// Wayland where WAYLAND_DISPLAY is set or the session is a Wayland one,
// then X11. X11 needs DISPLAY and a server that lets the user in; Wayland a
// compositor's socket. Any other platform (offscreen, vnc, ...) is Qt's to
// start.
struct DisplayProbe {
    bool found = false;
    // When none was found, why, as a clause for a sentence: "neither DISPLAY
    // nor WAYLAND_DISPLAY is set", "the X display \":5\" (DISPLAY) cannot be
    // opened".
    QString problem;
};

// `argc` and `argv` are the arguments the toolkit will be given.
DisplayProbe probeDisplay(int argc, const char* const* argv);
