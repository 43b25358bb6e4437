#include <windows.h>

#include "platform/codepage.h"
#include "platform/win32/wide.h"

// The locale's charset on Windows is the ANSI code page (CP_ACP).
namespace kelvora::platform {
namespace {

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// nullopt when a byte does not belong to the code page.
std::optional<std::wstring> Decode(UINT codePage, const std::string& bytes) {
    const int size = static_cast<int>(bytes.size());
    const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data(), n) != n)
        return std::nullopt;
    return out;
}

// nullopt when a character has no place in the code page (no "best fit"
// look-alike and no default character stand in for it).
std::optional<std::string> Encode(UINT codePage, const std::wstring& text) {
    const int size = static_cast<int>(text.size());
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, used);
    if (n <= 0 || usedDefault) return std::nullopt;
    std::string out(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(codePage, flags, text.data(), size, out.data(), n, nullptr, used) != n || usedDefault)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> LocaleToUtf8(const std::string& bytes) {
    if (IsAscii(bytes)) return bytes;
    auto wide = Decode(CP_ACP, bytes);
    if (!wide) return std::nullopt;
    return Encode(CP_UTF8, *wide);
}

std::optional<std::string> Utf8ToLocale(const std::string& text) {
    if (IsAscii(text)) return text;
    auto wide = Decode(CP_UTF8, text);
    if (!wide) return std::nullopt;
    return Encode(CP_ACP, *wide);
}

}  // namespace kelvora::platform
