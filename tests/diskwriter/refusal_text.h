#pragma once

#include "diskwriter/terms/write_outcome.h"

#include <QString>

#include <optional>

// What a refusal says, or nothing without one: for the tests' checks and
// their failure texts, where the holder may well have no refusal.
inline QString refusalText(const std::optional<Refusal>& refusal)
{
    return refusal ? refusal->message : QString();
}
