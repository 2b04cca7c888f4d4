/// \file
/// The one reader of whole numbers that the command line and the input scripts share.
#pragma once

#include <string>

namespace host {

/// Reads a whole decimal number within [low, high]: an optional "-", then at least one
/// digit and nothing else (leading zeros are fine, and no length overflows); false for
/// anything else, `value` then being unchanged.
bool ReadNumber(const std::string& text, long long low, long long high, long long& value);

}  // namespace host
