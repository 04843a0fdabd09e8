#pragma once

// The exit status of a run that found no display to open its windows on
// (see display_probe.h): the program then says so in one line instead of
// starting the toolkit, which would abort.
constexpr int noDisplayExitStatus = 2;

// Runs the program: sets up the toolkit and the desktop look, opens the
// main window and returns the exit status once the last window has closed.
int runApplication(int argc, char** argv);
