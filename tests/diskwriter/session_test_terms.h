#pragma once

#include "diskwriter/session/write_session.h"

#include <QtGlobal>

// What the tests of a write session and of a drive's keeper both speak of.

inline constexpr qint64 mb144 = 1474560;
inline constexpr int timeout = 30000; // generous: sanitizer builds are slow

using Stage = WriteSession::Stage;
using Choice = WriteSession::Choice;
