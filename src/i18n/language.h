#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace kelvora::i18n {

// Language files live in "Language" under the program directory, one ".ini"
// file per language. Section "Setting" key "Language" gives the name under
// which the file is chosen; section "String" holds the texts by key.
inline constexpr const char* kLanguageDirectory = "Language";
inline constexpr const char* kSettingSection = "Setting";
inline constexpr const char* kLanguageKey = "Language";
inline constexpr const char* kStringSection = "String";
inline constexpr const char* kNotFound = "Not found";
// Texts and names are read as into a buffer of this many characters.
inline constexpr size_t kTextBufferSize = 1000;

// One language file, read once when it is chosen: a window relabels dozens
// of controls, and a language switch hundreds, from the same file.
class LanguageFile {
public:
    LanguageFile() = default;  // none: every text is "Not found"
    explicit LanguageFile(const std::string& path);

    const std::string& path() const { return path_; }
    // The name the file declares for itself; empty when it declares none.
    std::string Declared() const;
    // As LookupString below, from the file as it was read.
    std::string Lookup(const std::string& key) const;

private:
    std::string path_;
    platform::IniFile ini_;
};

// The text of `key` in section "String" of `languageFile`, cut at 999
// characters, with every backslash-n pair turned into a line feed. A missing
// key or file, or an empty path, gives "Not found".
std::string LookupString(const std::string& languageFile, const std::string& key);

// Turns the two characters backslash and n into a line feed, everywhere.
std::string ExpandLineBreaks(const std::string& text);

// The name a language file declares for itself; empty when it declares none.
std::string DeclaredLanguage(const std::string& languageFile);

// Full paths of the regular files "*.ini" (extension in any case) directly in
// `languageDirectory`, in file-name order ignoring case, the order a Windows
// file system lists them in. Empty when the directory cannot be read.
std::vector<std::string> LanguageFiles(const std::string& languageDirectory);

// The first of LanguageFiles whose declared name equals `name` exactly (case
// matters), read once; false when none does or `name` is empty.
bool FindLanguageFile(const std::string& languageDirectory, const std::string& name, LanguageFile& found);
// The same, for its path only; empty when none matches.
std::string FindLanguageFile(const std::string& languageDirectory, const std::string& name);

}  // namespace kelvora::i18n
