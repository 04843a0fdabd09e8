#pragma once

#include <QByteArrayView>
#include <QString>

// UTF-8 bytes as UTF-16 text, decoded as Windows decodes them
// (MultiByteToWideChar from CP_UTF8). A broken sequence becomes one
// replacement character U+FFFD: a byte that leads nothing; a lead byte with
// the continuation bytes that came before the one that does not fit; an
// overlong, surrogate or too large form with its lead byte and its first
// continuation byte (E0 80, ED A0, F0 8F, F4 90); and a sequence cut off by
// the end of the text, with everything after its lead.
QString windowsUtf8ToUtf16(QByteArrayView bytes);
