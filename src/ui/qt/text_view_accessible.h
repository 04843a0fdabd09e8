#pragma once

// Makes the text view readable by assistive technology, as a native edit
// field is: a read-only text with its contents, length and selection.
// Safe to call more than once.
void installTextViewAccessibility();
