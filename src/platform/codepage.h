#pragma once
#include <optional>
#include <string>

namespace kelvora::platform {

// Texts inside the program are UTF-8. The wire and the narrow diagnostic
// writer use the process locale's charset (the "ANSI code page").
// nullopt when a text cannot be converted; ASCII always passes unchanged.
std::optional<std::string> LocaleToUtf8(const std::string& bytes);
std::optional<std::string> Utf8ToLocale(const std::string& text);

// UTF-8 to UTF-16 little-endian bytes; invalid sequences become U+FFFD.
std::string Utf8ToUtf16Le(const std::string& text);
// UTF-16 little-endian bytes (no BOM) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const std::string& bytes);

// Number of Unicode code points of a UTF-8 text.
size_t CodePointCount(const std::string& text);
// The first `count` code points of a UTF-8 text.
std::string CodePointPrefix(const std::string& text, size_t count);

}  // namespace kelvora::platform
