#pragma once

// Makes the text view readable by assistive technology, as a native edit
// field is: a read-only text with its contents, length and selection.
// Called once, by the companion's toolkit session (QtToolkitSession),
// before any window is built.
void installTextViewAccessibility();
