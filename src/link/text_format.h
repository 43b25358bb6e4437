#pragma once
#include <string>

namespace kelvora {

// printf-style formatting into a std::string ("%.2f", "%02d", "%u"), the one
// way decoders and pages turn numbers into the texts the pages show.
// The C library's formatting, no streams.
__attribute__((format(printf, 1, 2))) std::string FormatText(const char* format, ...);

}  // namespace kelvora
