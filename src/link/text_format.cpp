/*
 * Formats printf-style text into a std::string. A first pass writes into a 128-byte stack buffer,
 * and only output that did not fit is formatted again, from a va_copy, into a heap buffer of the
 * exact size.
 */
#include "link/text_format.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace kelvora {

std::string FormatText(const char* format, ...) {
    char small[128];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A formatting error returns an empty string.
    if (needed < 0) {
        va_end(again);
        return {};
    }
    if (static_cast<size_t>(needed) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<size_t>(needed));
    }
    std::vector<char> large(static_cast<size_t>(needed) + 1);
    vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    return std::string(large.data(), static_cast<size_t>(needed));
}

}  // namespace kelvora
