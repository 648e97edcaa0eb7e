#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodeforge {

// Reads a whole number the way the editor reads every number typed or stored as text: leading
// spaces, an optional sign, then decimal digits or hexadecimal digits after one of the prefixes
// "$", "x", "X", "0x" or "0X". Anything after the digits, no digits at all, or a value outside
// the signed 32-bit range gives no value.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// A whole number in decimal with its digits in groups of three: "16,777,216".
std::string GroupedDigits(long long value);

// A number of cells as the editor's messages say it: "1 cell", "782,310 cells".
std::string CellCount(long long count);

}  // namespace lodeforge
