#pragma once

#include <QByteArray>

#include <string_view>

// UTF-16 text as the Windows-1252 bytes that Windows' own conversion
// (WideCharToMultiByte to code page 1252 without WC_NO_BEST_FIT_CHARS) gives
// for it, one byte for each code unit: a character of the code page as its
// byte, a character with a best-fit stand-in (a letter with a mark the code
// page lacks, "Ā", as its base letter "A"; a full-width form as its ASCII
// one) as that stand-in, and any other code unit, each half of a surrogate
// pair on its own included, as '?'. This is what the A functions of the
// Windows API hand back of Unicode text.
QByteArray windowsAnsiOf(std::u16string_view text);
