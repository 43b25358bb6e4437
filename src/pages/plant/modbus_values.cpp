/*
 * Parses and formats the decimal texts that the Modbus pages exchange with register words.
 * WholeNumber is the one strict parser, NumberIn adds an inclusive range, and the typed readers
 * narrow that range to fit a word or a byte. RegisterText turns a word back into text, signed or
 * unsigned.
 */
#include "pages/plant/modbus_values.h"

#include <charconv>
#include <cstdio>

namespace kelvora::modbus_values {

namespace {
// Only space, tab, CR and LF count as blank, so any other whitespace around a number makes it
// fail.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::optional<long> WholeNumber(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    // from_chars takes a '-' but no '+': one sign at most, then digits.
    const bool plus = begin < end && text[begin] == '+';
    // The '+' is skipped before the checks, so "+7" gives 7 while "+-5" is refused below.
    if (plus) ++begin;
    // An empty text, an all-blank text or a lone '+' gives nothing.
    if (begin == end) return std::nullopt;
    const char first = text[begin];
    if (!(first >= '0' && first <= '9') && !(first == '-' && !plus)) return std::nullopt;
    long value = 0;
    const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, value, 10);
    // A trailing non-digit, as in "12a", or a value beyond the range of long makes the parse fail
    // rather than cut the number short.
    if (error != std::errc() || stop != text.data() + end) return std::nullopt;
    return value;
}

std::optional<long> NumberIn(const std::string& text, long low, long high) {
    const std::optional<long> v = WholeNumber(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return v;
}

std::optional<uint16_t> RegisterWord(const std::string& text) {
    const auto v = NumberIn(text, kMinRegisterValue, kMaxRegisterValue);
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v);  // two's complement of a negative value
}

std::optional<uint8_t> SlaveAddress(const std::string& text) {
    const auto v = NumberIn(text, kMinSlave, kMaxSlave);
    if (!v) return std::nullopt;
    return static_cast<uint8_t>(*v);
}

std::optional<uint8_t> BoxNumber(const std::string& text) {
    const auto v = NumberIn(text, 0, kMaxBoxNumber);
    if (!v) return std::nullopt;
    return static_cast<uint8_t>(*v);
}

std::optional<uint16_t> RegisterAddress(const std::string& text) {
    const auto v = NumberIn(text, 0, kMaxRegisterAddress);
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

std::optional<uint16_t> ReadCount(const std::string& text) {
    const auto v = NumberIn(text, 1, kMaxReadCount);
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

std::optional<uint16_t> WriteCount(const std::string& text) {
    const auto v = NumberIn(text, 1, kMaxWriteCount);
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

std::vector<std::string> SplitAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        // Runs of blanks collapse, so " 1  2 " gives two words and an all-blank text gives none.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string RegisterText(uint16_t word, bool isSigned) {
    char text[16];
    // A signed word is read as int16_t, so 65535 prints as "-1", while unsigned it prints as
    // "65535".
    std::snprintf(text, sizeof text, "%d", isSigned ? static_cast<int>(static_cast<int16_t>(word)) : int{word});
    return text;
}

}  // namespace kelvora::modbus_values
