/*
 * Parses numbers the user typed, strictly. Both readers trim blanks with Trimmed and split off one
 * sign with TakeSign. They then check that every remaining character is a digit, or for decimals a
 * digit or a single '.', before std::from_chars converts the text. Because of that check,
 * from_chars never sees a sign, an exponent or a hex prefix. The sign is applied after the
 * conversion, and TrimBlanks exposes the trimming alone.
 */
#include "record/NumberReader.h"

#include <charconv>
#include <cmath>

namespace kelvora {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Splits off one optional sign; true when it was '-'.
bool TakeSign(std::string_view& text) {
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

}  // namespace

std::optional<int64_t> ReadWholeNumber(std::string_view text) {
    text = Trimmed(text);
    const bool negative = TakeSign(text);
    // A lone sign, or text that is empty or all blanks, has no digits and is not a number.
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!IsDigit(c)) return std::nullopt;
    // Read as unsigned so that the most negative value is reachable.
    uint64_t magnitude = 0;
    // With only digits left, from_chars fails only when the magnitude exceeds the range of
    // uint64_t; the end check guards the whole-text rule as well.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(INT64_MAX);
    if (!negative) {
        if (magnitude > kMaxPositive) return std::nullopt;
        return static_cast<int64_t>(magnitude);
    }
    // Example: "-9223372036854775808" gives magnitude 2^63, which is kMaxPositive + 1. That cannot
    // be negated as int64_t, so INT64_MIN is returned directly, and one more ("...809") is
    // refused.
    if (magnitude > kMaxPositive + 1) return std::nullopt;
    return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

std::optional<double> ReadDecimalNumber(std::string_view text) {
    text = Trimmed(text);
    const bool negative = TakeSign(text);
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (IsDigit(c))
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    // "." has no digits and "1.2.3" has two points; "5." and ".5" both pass this test.
    if (digits == 0 || points > 1) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The fixed format rejects exponents; a value too large for a double, such as hundreds of
    // digits, fails here. The sign goes on after, so "-0" yields negative zero.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::string TrimBlanks(std::string_view text) { return std::string(Trimmed(text)); }

}  // namespace kelvora
