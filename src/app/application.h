#pragma once

// Runs the program: sets up the toolkit and the desktop look, opens the
// main window and returns the exit status once the last window has closed.
int runApplication(int argc, char** argv);
