#pragma once

// The settings file is the one in the current directory. Started where
// there is none (from the desktop's menu, in the home folder), the program
// moves to the mounted installation CD when exactly one is found, so that
// it runs as if started from the CD's root and the CD's relative paths
// work. Otherwise it stays where it was started.
void enterInstallationCdWhenStartedElsewhere();
