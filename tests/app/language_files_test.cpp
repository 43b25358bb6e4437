// The shipped language files, read from the source tree: both define the same
// keys, every key the code looks up, every key a layout carries and every key
// the main window's system menu, small dialogs and status texts use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "i18n/language.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "pages/plant/CAddInverterDlg.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

namespace fs = std::filesystem;

// This file is <root>/tests/app/language_files_test.cpp.
fs::path SourceRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path(); }
// The Language folder of the source tree, where the shipped files are kept.
std::string SourceLanguageDir() { return (SourceRoot() / "Language").string(); }

// Lines are split on "\n" only, so trimming "\r" handles files with CRLF endings; a line of blanks
// alone becomes empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Holds only what the checks need: the section names in order, and how often each [String] key
// occurs.
struct LanguageFile {
    std::vector<std::string> sections;           // in file order
    std::map<std::string, int> stringKeyCounts;  // keys of [String] and how often each occurs
};

// After trimming, lines starting with ';' or '#' are comments; a line starting with '[' opens a
// section and is listed even when its name repeats; only lines of [String] containing '=' are
// counted, by their trimmed text before the first '='.
LanguageFile Parse(const std::string& path) {
    LanguageFile f;
    std::string text = test::ReadFile(path);
    std::string current;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // Without a closing ']' the length passed to substr exceeds the line, so the rest of
            // the line becomes the section name.
            current = Trim(line.substr(1, line.find(']') - 1));
            f.sections.push_back(current);
        } else if (current == "String" && line.find('=') != std::string::npos) {
            ++f.stringKeyCounts[Trim(line.substr(0, line.find('=')))];
        }
    }
    return f;
}

// Every key the sources look up by a literal: LookupString("...") and the
// pages' shorthand Text("...") anywhere under src/.
std::set<std::string> KeysLookedUpInSources() {
    std::set<std::string> keys;
    // A letter, digit or underscore just before a match marks a longer name, such as SetText,
    // which is skipped.
    auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot() / "src")) {
        auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".inc")) continue;
        std::string text = test::ReadFile(entry.path().string());
        for (const std::string call : {"LookupString(", "Text("}) {
            for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
                if (at > 0 && isNamePart(text[at - 1])) continue;  // SetText(, GetText(...
                // Blanks and line breaks may separate the parenthesis from the literal; a call
                // whose first argument is not a literal is passed over.
                size_t open = text.find_first_not_of(" \t\r\n", at + call.size());
                if (open == std::string::npos || text[open] != '"') continue;
                size_t close = text.find('"', open + 1);
                if (close == std::string::npos) continue;
                std::string key = text.substr(open + 1, close - open - 1);
                // The literal ends at the next quote with no escape handling, so keys containing a
                // backslash are left out, as are empty literals.
                if (!key.empty() && key.find('\\') == std::string::npos) keys.insert(key);
            }
        }
    }
    return keys;
}

// Every language key a layout carries beside a control's id: the main
// window's, each hosted page's and the inverter dialog's.
std::set<std::string> KeysTheLayoutsCarry() {
    // Every page is built with a default PageContext only to read its layout; controls with an
    // empty languageKey are ignored.
    PageContext context;
    std::vector<std::unique_ptr<Page>> pages;
    pages.push_back(std::make_unique<COstrelDlg>(context));
    // One page per catalogue entry, besides the main dialog and the inverter dialog in its Add
    // mode.
    for (const PageEntry& entry : PageCatalogue()) pages.push_back(CreateCataloguePage(entry, context));
    pages.push_back(std::make_unique<CAddInverterDlg>(context, CAddInverterDlg::Mode::Add));
    std::set<std::string> keys;
    for (const auto& page : pages) {
        const PageLayout layout = page->Layout();
        for (const ControlSpec* control : layout.AllControls())
            if (!control->languageKey.empty()) keys.insert(control->languageKey);
    }
    return keys;
}

// The keys of the main window's system menu, its small dialogs and the status texts.
const char* const kMainWindowKeys[] = {
    "IDC_ABOUTBOX",
    "IDC_CLOSE",
    "IDC_MIN",
    "IDC_MAX",
    "SC_MAXIMIZE",
    "IDC_ENGLISH",
    "IDC_CHINESE",
    "IDC_LANGUAGE_SETTING",
    "IDC_CONNECT_FAIL_STATUS1",
    "IDC_CONNECT_SUCCESS_STATUS1",
    "IDC_ONLINE",
    "IDC_OFFLINE",
    "IDC_BUTTON_MAIN_PAGE_TIME",
    "IDC_BUTTON_MAIN_PAGE_MESSAGE",
    "IDC_STATIC_GPRS_INVERTER_LIST_ORDER",
    "IDC_STATIC_GPRS_INVERTER_LIST_SN",
    "IDC_STATIC_GPRS_INVERTER_LIST_STATUS",
    "IDD150_Title",
    "IDC_SYNC_TIME_OK",
    "IDC_SYNC_TIME_CANCEL",
    "IDC_STATIC_COMFIRM",
    "IDOK",
    "IDCANCEL",
    "IDC_STATIC_WAIT",
};

class LanguageFiles : public ::testing::Test {
protected:
    // Files are found by the name they declare, as the program finds them, not by their file
    // names.
    const std::string chinese = i18n::FindLanguageFile(SourceLanguageDir(), "Chinese");
    const std::string english = i18n::FindLanguageFile(SourceLanguageDir(), "English");
};

TEST_F(LanguageFiles, EachLanguageIsDeclaredByItsOwnFile) {
    EXPECT_EQ(fs::path(chinese).filename(), "Chinese.ini");
    EXPECT_EQ(fs::path(english).filename(), "English.ini");
}

TEST_F(LanguageFiles, StringIsTheLastSectionAndNoKeyRepeats) {
    // [String] must be the last section and appear once, and every key in it must occur exactly
    // once.
    for (const auto& path : {chinese, english}) {
        LanguageFile f = Parse(path);
        ASSERT_FALSE(f.sections.empty()) << path;
        EXPECT_EQ(f.sections.back(), "String") << path << ": appended keys must land in [String]";
        EXPECT_EQ(std::count(f.sections.begin(), f.sections.end(), "String"), 1) << path;
        for (const auto& [key, count] : f.stringKeyCounts)
            EXPECT_EQ(count, 1) << path << ": " << key << " repeats; only its first text is used";
    }
}

// Keys are compared in both directions, then each key's text is looked up in both files and must
// be neither empty nor "Not found".
TEST_F(LanguageFiles, BothDefineTheSameKeysEachWithAText) {
    LanguageFile zh = Parse(chinese), en = Parse(english);
    for (const auto& [key, n] : zh.stringKeyCounts)
        EXPECT_TRUE(en.stringKeyCounts.count(key)) << key << " is missing from English.ini";
    for (const auto& [key, n] : en.stringKeyCounts)
        EXPECT_TRUE(zh.stringKeyCounts.count(key)) << key << " is missing from Chinese.ini";
    for (const auto& [key, n] : en.stringKeyCounts) {
        for (const auto& path : {chinese, english}) {
            std::string text = i18n::LookupString(path, key);
            EXPECT_FALSE(text.empty() || text == "Not found") << path << ": " << key;
        }
    }
}

// The keys checked are the union of literal lookups in the sources, the fixed list above and the
// keys the layouts carry; each must resolve in both files.
TEST_F(LanguageFiles, EveryKeyTheProgramUsesIsInBoth) {
    std::set<std::string> keys = KeysLookedUpInSources();
    keys.insert(std::begin(kMainWindowKeys), std::end(kMainWindowKeys));
    const std::set<std::string> relabelled = KeysTheLayoutsCarry();
    // The main window's own labels come from its layout too.
    EXPECT_TRUE(relabelled.count("IDC_STATIC_LOGINFO"));
    keys.insert(relabelled.begin(), relabelled.end());
    for (const auto& key : keys) {
        EXPECT_NE(i18n::LookupString(chinese, key), "Not found") << key << " in Chinese.ini";
        EXPECT_NE(i18n::LookupString(english, key), "Not found") << key << " in English.ini";
    }
}

TEST_F(LanguageFiles, BuildTreeCarriesTheSameFilesBesideThePrograms) {
    // Test programs live in <build>/tests, the program and its files in <build>/bin.
    fs::path runtime = fs::path(platform::ProgramDirectory()).parent_path() / "bin" / "Language";
    for (const auto& path : {chinese, english}) {
        fs::path copy = runtime / fs::path(path).filename();
        ASSERT_TRUE(fs::exists(copy)) << copy;
        // The build tree's copy must match the source file byte for byte.
        EXPECT_EQ(test::ReadFile(copy.string()), test::ReadFile(path)) << copy;
    }
}

}  // namespace
}  // namespace kelvora
