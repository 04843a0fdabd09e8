#pragma once

// Qt's offscreen platform, on which windows run with no display (for a
// script, the benchmarks and the screenshots), has no window system to ask: it warns each time a
// window is raised, fixes its size or opens a menu ("This plugin does not
// support raise()", "... propagateSizeHints()", "... grabbing the
// keyboard"), hundreds of lines in which a real warning would be lost. On
// that platform, drops exactly those four notices and passes every other
// message to the handler installed before; on any other platform, does
// nothing. Call it once, after the application is
// made, and after any handler of the program's own (Qt Test installs
// one).
void dropOffscreenNotices();
