/*
 * Reads a typed Modbus slave address through the shared whole-number reader, and splits a data
 * text into words at runs of blanks.
 */
#include "record/modbus_values.h"

#include "record/NumberReader.h"

namespace kelvora::modbus_values {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::optional<uint8_t> SlaveAddress(const std::string& text) {
    const std::optional<int64_t> v = ReadWholeNumber(text);
    // Text the reader rejects, and any number outside 1..247 such as 0 or 248, gives nothing.
    if (!v || *v < kMinSlave || *v > kMaxSlave) return std::nullopt;
    return static_cast<uint8_t>(*v);
}

std::vector<std::string> SplitAtSpaces(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        // Trailing blanks leave start equal to i, so no empty word is added.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace kelvora::modbus_values
