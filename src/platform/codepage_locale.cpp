/*
 * Converts between the process locale's charset and UTF-8 with iconv. Pure-ASCII text passes
 * through untouched, and any conversion that fails is reported as nullopt.
 */
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "platform/codepage.h"

namespace kelvora::platform {
namespace {

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

std::optional<std::string> Convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // The second call, given no input, flushes any pending shift state into the output.
    bool ok = r != static_cast<size_t>(-1) && iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    // Shrinks the buffer to what iconv actually wrote.
    out.resize(out.size() - dstLeft);
    return out;
}

const char* LocaleCharset() {
    const char* cs = nl_langinfo(CODESET);
    // An empty or missing codeset name falls back to plain ASCII.
    return (cs && *cs) ? cs : "ANSI_X3.4-1968";
}

}  // namespace

std::optional<std::string> LocaleToUtf8(const std::string& bytes) {
    if (IsAscii(bytes)) return bytes;
    return Convert("UTF-8", LocaleCharset(), bytes);
}

std::optional<std::string> Utf8ToLocale(const std::string& text) {
    if (IsAscii(text)) return text;
    return Convert(LocaleCharset(), "UTF-8", text);
}

}  // namespace kelvora::platform
