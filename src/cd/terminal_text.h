#pragma once

#include <QString>
#include <QStringView>

#include <cstdio>
#include <string_view>

// Text bound for a terminal. Much of what the programs print comes from
// outside: file and folder names from a CD, paths, settings values, the
// words of a disk service, the environment. A terminal takes some
// characters as commands: an escape sequence can retitle the window, clear
// the screen or move the cursor, a carriage return or a backspace can write
// over what was shown, a bell rings. Everything printed to a terminal goes
// through here, which shows each such character as an escape of plain
// characters that does nothing: ESC as \x1b, BEL as \x07, U+202E (which
// turns the text after it right to left) as \u202e.
//
// Made visible: the C0 controls (below U+0020) but a line feed where line
// breaks are kept, DEL, the C1 controls (U+0080 to U+009F: some terminals
// take U+009B for ESC [), the format characters (the direction marks,
// embeddings, overrides and isolates, zero-width characters, tags), the
// line and paragraph separators, and a surrogate without its pair. A
// backslash stays as it is: paths written the Windows way are full of them.
enum class LineBreaks {
    Shown, // a line feed too: the text is one line (a name, a progress line)
    Kept,  // a line feed breaks the line (a message of several lines)
};

QString terminalSafe(QStringView text, LineBreaks lineBreaks = LineBreaks::Shown);

// Prints `text`, made safe, to `stream` in the local encoding, then
// `ending` (the caller's own, never outside text: a line feed, or nothing)
// as it is, and flushes the stream.
void printToTerminal(FILE* stream, QStringView text, LineBreaks lineBreaks = LineBreaks::Shown,
                     std::string_view ending = "\n");

// Qt's own messages (qWarning and the rest, the toolkit's included) are
// made safe too before the handler that was installed before prints them.
// Call it once, early; a later call does nothing.
void keepQtMessagesTerminalSafe();
