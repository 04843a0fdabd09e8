#pragma once

// Makes the writer's window known to screen readers as a dialog, or as an
// alert once it shows a failure, whose description is its message (see
// writer_window.cpp). Once, at start-up, after the toolkit session.
void installWriterWindowAccessibility();
