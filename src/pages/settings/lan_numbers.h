#pragma once
#include <string>

namespace kelvora::lan {

// The standard text-to-number readings the page's handlers use: leading
// white space, an optional sign, then as many digits as there are; no digits
// gives 0. Independent of the process locale, so "1.5" reads the same
// whatever the user's decimal separator is.
long TextToLong(const std::string& text);  // saturates at the 32-bit range
int TextToInt(const std::string& text);
double TextToDouble(const std::string& text);
float TextToFloat(const std::string& text);

// Copies a text without leading and trailing white space.
std::string Trim(const std::string& text);

}  // namespace kelvora::lan
