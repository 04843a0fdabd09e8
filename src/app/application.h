#pragma once

// Runs the program: sets up the toolkit and the desktop look, opens the
// main window and returns the exit status once the last window has closed.
int runApplication(int argc, char** argv);

// What has to happen before the toolkit starts, in the program and in its
// tests alike: whole-number scaling only, so that a picture shows at its
// own pixel size at 96 and at 120 dpi.
void prepareToolkit();
