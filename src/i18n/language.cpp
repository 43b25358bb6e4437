/*
 * Reads language files. A LanguageFile opens one INI file once and answers with its declared name
 * and its texts, with backslash-n expanded to line feeds. LanguageFiles lists a directory's
 * candidate files in case-insensitive order, and FindLanguageFile opens each in that order until
 * one declares the wanted name.
 */
#include "i18n/language.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"
#include "platform/ini_file.h"

namespace kelvora::i18n {
namespace {

std::string AsciiLower(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool HasIniExtension(const std::string& name) {
    // At least one character must come before the extension, so a file named just ".ini" is
    // skipped.
    return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".ini";
}

}  // namespace

std::string ExpandLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Each pair is used up whole: backslash, backslash, n yields a backslash and then a line
        // feed.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

LanguageFile::LanguageFile(const std::string& path) : path_(path), ini_(path) {}

std::string LanguageFile::Declared() const { return ini_.Get(kSettingSection, kLanguageKey, "", kTextBufferSize); }

std::string LanguageFile::Lookup(const std::string& key) const {
    // With no path the answer comes without asking the INI file.
    if (path_.empty()) return kNotFound;
    return ExpandLineBreaks(ini_.Get(kStringSection, key, kNotFound, kTextBufferSize));
}

std::string LookupString(const std::string& languageFile, const std::string& key) {
    return LanguageFile(languageFile).Lookup(key);
}

std::string DeclaredLanguage(const std::string& languageFile) { return LanguageFile(languageFile).Declared(); }

std::vector<std::string> LanguageFiles(const std::string& languageDirectory) {
    std::vector<std::string> names;
    if (languageDirectory.empty()) return names;
    for (std::string& name : platform::RegularFilesIn(languageDirectory))
        if (HasIniExtension(name)) names.push_back(std::move(name));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = AsciiLower(a), lb = AsciiLower(b);
        // Names that differ only in case are ordered by their bytes, so "A.ini" comes before
        // "a.ini" whatever order the directory lists them in.
        return la != lb ? la < lb : a < b;
    });
    for (auto& n : names) n = languageDirectory + "/" + n;
    return names;
}

bool FindLanguageFile(const std::string& languageDirectory, const std::string& name, LanguageFile& found) {
    if (name.empty()) return false;
    for (const auto& path : LanguageFiles(languageDirectory)) {
        LanguageFile file(path);
        if (file.Declared() == name) {
            // `found` is written only on a match.
            found = std::move(file);
            return true;
        }
    }
    return false;
}

std::string FindLanguageFile(const std::string& languageDirectory, const std::string& name) {
    LanguageFile found;
    return FindLanguageFile(languageDirectory, name, found) ? found.path() : std::string();
}

}  // namespace kelvora::i18n
