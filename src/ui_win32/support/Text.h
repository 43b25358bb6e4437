#pragma once
#include <string>

namespace kelvora::win {

// The presenters speak UTF-8; the window system speaks UTF-16.
std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16, int length);

// Multi-line edit boxes keep "\r\n"; the presenters use "\n".
std::string ToCrLf(const std::string& text);
std::string FromCrLf(const std::string& text);

}  // namespace kelvora::win
