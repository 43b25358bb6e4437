/*
 * Parses numbers from text the way the page's handlers need. Each reader skips leading white
 * space, takes one optional sign and stops at the first character it cannot use, so "12abc" reads
 * as 12 and "abc" as 0.
 */
#include "pages/settings/lan_numbers.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace kelvora::lan {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

size_t SkipSpace(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return i;
}

}  // namespace

long TextToLong(const std::string& text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Magnitudes stop growing at 2^31, so long digit runs never overflow. "-99999999999" gives
    // -2147483648 and "3000000000" gives 2147483647.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<long>(-value);
    return static_cast<long>(value >= kLimit ? kLimit - 1 : value);
}

// TextToLong already keeps the value within the 32-bit range, so this cast does not change it.
int TextToInt(const std::string& text) { return static_cast<int>(TextToLong(text)); }

double TextToDouble(const std::string& text) {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double value = 0;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    // from_chars takes no sign, so a second sign ("+-1") reads as no number.
    if (begin == end || *begin == '+' || *begin == '-') return 0;
    auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // The sign is applied after parsing, so "-1e999" gives minus infinity.
    if (result.ec == std::errc::result_out_of_range) {
        value = std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0;
    }
    return negative ? -value : value;
}

float TextToFloat(const std::string& text) { return static_cast<float>(TextToDouble(text)); }

// A text of only white space gives an empty string.
std::string Trim(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

}  // namespace kelvora::lan
