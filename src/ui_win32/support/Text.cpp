/*
 * Converts between UTF-8 and the UTF-16 that Win32 calls take, and between LF and CRLF line ends.
 */
#include "ui_win32/support/Text.h"

#include "ui_win32/support/Win32.h"

namespace kelvora::win {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // This first call only measures the output length; the second fills a string of that size.
    // Explicit lengths mean no terminator is counted.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const wchar_t* utf16, int length) {
    // A zero or negative length gives an empty string without calling the API.
    if (length <= 0) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, length, out.data(), n, nullptr, nullptr);
    return out;
}

std::string Narrow(const std::wstring& utf16) { return Narrow(utf16.data(), static_cast<int>(utf16.size())); }

std::string ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '\r' goes in only before a bare '\n', so "a\nb\r\n" becomes "a\r\nb\r\n" with no
        // doubled '\r'.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string FromCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Every '\r' is dropped, including lone ones not followed by '\n'.
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

}  // namespace kelvora::win
