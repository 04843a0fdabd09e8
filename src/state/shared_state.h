#pragma once

#include <QByteArray>

// The values that the windows hand to each other, read and assigned by name
// from every window. Each starts empty and lasts for the whole run.

// The current choice, set by a command just before it opens the window
// that acts on it.
extern QByteArray gsTextFile;  // the document the text viewer shows
extern QByteArray gsTextTitle; // its short title, for the viewer's caption
extern QByteArray gsDiskImage; // the image file of the diskette to write
extern QByteArray gsDiskTitle; // its title, for the write dialog's caption

// The settings, read from orvwin.ini when the main window loads.
extern QByteArray gsReadmeOrv;
extern QByteArray gsReadmeTxt;
extern QByteArray gsReadmeAdd;
extern QByteArray gsPlanningGuide;
extern QByteArray gsUsingLVM;
extern QByteArray gsDisk0;
extern QByteArray gsDisk1;
extern QByteArray gsDisk2;
extern QByteArray gsDiskWriter;

// Empties all thirteen, as at the start of a run.
void clearSharedState();
