#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The one reader of numbers the user types. Blanks (spaces, tabs, line
// breaks) around the number are allowed; anything else that is not a whole
// decimal number, or a decimal fraction where the field takes one, is not a
// number: no hex, no exponent, no thousands separators, no NaN or infinity.
// The decimal point is '.', whatever the process locale says. Range checks
// belong to the caller (or to Page::ReadTypedWhole / ReadTypedDecimal).
namespace kelvora {

// [+|-]digits. Nothing when the text is no such number or lies beyond the
// 64-bit range.
std::optional<int64_t> ReadWholeNumber(std::string_view text);
// [+|-]digits[.digits] or [+|-].digits. Nothing when the text is no such
// number or its value is beyond the double range.
std::optional<double> ReadDecimalNumber(std::string_view text);

// The largest magnitude of a value that travels as a single (a 4-byte
// float): the range of every such field, typed or restored.
constexpr double kSingleLimit = std::numeric_limits<float>::max();

// The text without the blanks around it.
std::string TrimBlanks(std::string_view text);

}  // namespace kelvora
