/*
 * Tests drive an AppContext through the start-up order the application uses, SetProgramDirectory,
 * then PrepareSettingsFile, then SelectLanguage(""), and check where setting.ini ends up, which
 * language file is chosen, how strings are looked up and cut, and how the two event lists follow
 * the chosen language. Each fixture test gets fresh temporary program and configuration
 * directories, and the constructor gives the program directory an empty Language folder. Tests
 * that change file modes, fill a disk or count file opens skip themselves under Wine, where those
 * effects cannot be observed. A last test checks the frame checksum helper on its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/AppContext.h"
#include "log/diag_log.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "support/file_modes.h"
#include "support/file_opens.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace kelvora {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The default "<missing>" lets a check tell an absent Language key apart from any real language
// name.
std::string SettingsLanguage(const std::string& settingsFile) {
    return platform::ReadIniString(settingsFile, "Setting", "Language", "<missing>", 1000);
}

// A program directory with its Language folder, and a separate configuration home.
class AppContextTest : public ::testing::Test {
protected:
    // Every fixture test starts with the Language folder present; a test that needs a bare program
    // directory removes it again.
    AppContextTest() { std::filesystem::create_directory(LanguageDir()); }

    std::string LanguageDir() const { return program.File("Language"); }
    // The file name and the declared name are set independently, which the name-order and case
    // tests rely on; `strings` goes under [String] verbatim, and the full path is returned in the
    // form languageFilePath() reports.
    std::string AddLanguage(const std::string& fileName, const std::string& declared, const std::string& strings) {
        std::string path = LanguageDir() + "/" + fileName;
        WriteFile(path, "[Setting]\nLanguage=" + declared + "\n[String]\n" + strings);
        return path;
    }
    // Start-up as the application runs it, on a fresh context.
    void Start(AppContext& ctx) {
        // The order matters: PrepareSettingsFile needs the program directory to choose between
        // setting.ini beside the program and a copy under the configuration home, and
        // SelectLanguage("") then takes the saved name or, when there is none, the default the
        // tests below pin for each case.
        ctx.SetProgramDirectory(program.path());
        ctx.PrepareSettingsFile(config.path());
        ctx.SelectLanguage("");
    }

    // `program` is passed as the program directory and `config` as the configuration home.
    TempDir program;
    TempDir config;
};

// Without a Language folder no file is found, so every lookup answers "Not found", while
// setting.ini is still created beside the program with Language=Chinese and LogEvent shows the
// Chinese text of its pair.
TEST_F(AppContextTest, FirstStartInAnEmptyDirectoryComesUpInChinese) {
    // The constructor made this folder and it is still empty, so rmdir succeeds.
    rmdir(LanguageDir().c_str());
    AppContext ctx;
    Start(ctx);
    EXPECT_EQ(ctx.settingsFilePath(), program.File("setting.ini"));
    EXPECT_EQ(ReadFile(program.File("setting.ini")), "[Setting]\nLanguage=Chinese\n");
    EXPECT_EQ(ctx.currentLanguage(), "Chinese");
    EXPECT_EQ(ctx.languageFilePath(), "");
    EXPECT_EQ(ctx.LookupString("IDC_CLOSE"), "Not found");
    ctx.LogEvent("Welcome to use Kelvora!", "欢迎使用Kelvora!");
    ASSERT_EQ(ctx.CurrentEvents().size(), 1u);
    EXPECT_EQ(ctx.CurrentEvents()[0].text, "欢迎使用Kelvora!");
    // A writable program directory keeps its settings: nothing goes to the user's directory.
    EXPECT_FALSE(FileExists(config.File("kelvora")));
}

// An existing setting.ini without the key reads as English, and the key is appended to [Setting]
// in the file's own CRLF endings, leaving the comment line and the other key untouched.
TEST_F(AppContextTest, MissingLanguageKeyMeansEnglishAndIsWrittenBack) {
    std::string english = AddLanguage("English.ini", "English", "IDC_CLOSE=Close\n");
    AddLanguage("Chinese.ini", "Chinese", "IDC_CLOSE=关闭\n");
    WriteFile(program.File("setting.ini"), "; kept\r\n[Setting]\r\nColour=Blue\r\n");
    AppContext ctx;
    Start(ctx);
    EXPECT_EQ(ctx.currentLanguage(), "English");
    EXPECT_EQ(ctx.languageFilePath(), english);
    EXPECT_EQ(ctx.LookupString("IDC_CLOSE"), "Close");
    EXPECT_EQ(ReadFile(program.File("setting.ini")), "; kept\r\n[Setting]\r\nColour=Blue\r\nLanguage=English\r\n");
}

// Among the two files declaring English, A.ini comes before b.ini and wins; c.INI shows the
// extension is matched regardless of case, 0.txt is passed over for its extension, and 0.ini, a
// directory, is skipped although it sorts first.
TEST_F(AppContextTest, FirstFileInNameOrderWinsAmongEqualDeclarations) {
    AddLanguage("b.ini", "English", "K=from b\n");
    std::string a = AddLanguage("A.ini", "English", "K=from A\n");
    std::string c = AddLanguage("c.INI", "Chinese", "K=来自c\n");
    WriteFile(LanguageDir() + "/0.txt", "[Setting]\nLanguage=English\n[String]\nK=from txt\n");
    std::filesystem::create_directory((LanguageDir() + "/0.ini"));
    AppContext ctx;
    Start(ctx);
    ctx.SelectLanguage("English");
    EXPECT_EQ(ctx.languageFilePath(), a);
    EXPECT_EQ(ctx.LookupString("K"), "from A");
    ctx.SelectLanguage("Chinese");
    EXPECT_EQ(ctx.languageFilePath(), c);
    EXPECT_EQ(ctx.LookupString("K"), "来自c");
}

// Declared names are compared with case: "english" does not match "English", so only zh.ini can be
// found, and it is chosen for the first-start default of Chinese.
TEST_F(AppContextTest, NameDifferingInCaseDoesNotMatch) {
    AddLanguage("lower.ini", "english", "K=lower\n");
    std::string chinese = AddLanguage("zh.ini", "Chinese", "K=中文\n");
    AppContext ctx;
    Start(ctx);
    ASSERT_EQ(ctx.languageFilePath(), chinese);

    // No file declares "English": the texts stay Chinese while the name, the
    // event list and setting.ini follow the new choice.
    ctx.LogEvent("english event", "中文事件");
    // Selecting a name no file declares keeps the previously loaded file, yet the name is saved
    // and the English event texts are shown.
    ctx.SelectLanguage("English");
    EXPECT_EQ(ctx.currentLanguage(), "English");
    EXPECT_EQ(ctx.languageFilePath(), chinese);
    EXPECT_EQ(ctx.LookupString("K"), "中文");
    EXPECT_EQ(ctx.CurrentEvents().at(0).text, "english event");
    EXPECT_EQ(SettingsLanguage(ctx.settingsFilePath()), "English");

    // On a fresh start nothing matches, so every text is "Not found".
    AppContext restarted;
    // The restart reads "English" back from setting.ini, finds no file declaring it, and so has no
    // language file at all.
    Start(restarted);
    EXPECT_EQ(restarted.currentLanguage(), "English");
    EXPECT_EQ(restarted.languageFilePath(), "");
    EXPECT_EQ(restarted.LookupString("K"), "Not found");
}

// SelectLanguage only switches which of the two event lists CurrentEvents returns; redrawing is
// left to RefreshEventList.
TEST_F(AppContextTest, LanguageSwitchShowsTheOtherEventListAndSurvivesARestart) {
    AddLanguage("English.ini", "English", "");
    AddLanguage("Chinese.ini", "Chinese", "");
    AppContext ctx;
    Start(ctx);
    int redraws = 0;
    // The refresher is stored, not called: neither LogEvent nor SelectLanguage invokes it, only
    // RefreshEventList does, once per call.
    ctx.SetEventListRefresher([&] { ++redraws; });
    ctx.LogEvent("one", "一");
    ctx.LogEvent("two", "二");
    EXPECT_EQ(redraws, 0);  // logging alone redraws nothing

    auto texts = [&] {
        std::string all;
        for (const auto& e : ctx.CurrentEvents()) all += e.text + ";";
        return all;
    };
    EXPECT_EQ(texts(), "一;二;");
    ctx.SelectLanguage("English");
    ctx.RefreshEventList();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(texts(), "one;two;");
    ctx.SelectLanguage("Chinese");
    EXPECT_EQ(texts(), "一;二;");
    // "Deutsch" has no file and is not Chinese, yet the English texts show: only the name Chinese
    // selects the Chinese list.
    ctx.SelectLanguage("Deutsch");
    EXPECT_EQ(texts(), "one;two;");

    // ClearEvents empties both lists, as the single entry left in chineseEvents after one more
    // event shows.
    ctx.ClearEvents();
    ctx.LogEvent("three", "三");
    EXPECT_EQ(texts(), "three;");
    EXPECT_EQ(ctx.chineseEvents().size(), 1u);

    // The last selection is written to setting.ini, so the restart comes up in English with
    // English.ini loaded.
    ctx.SelectLanguage("English");
    AppContext restarted;
    Start(restarted);
    EXPECT_EQ(restarted.currentLanguage(), "English");
    EXPECT_EQ(restarted.languageFilePath(), LanguageDir() + "/English.ini");
}

TEST_F(AppContextTest, LookupStringExpandsLineBreaksAndCutsAt999Characters) {
    const std::string long999(999, 'x');
    // In the file each "\\n" of these literals is a backslash followed by n. MANY ends in a lone
    // backslash, which is kept as it is; LONG has 1001 characters and is cut to 999; CUT has 998 x
    // and then a backslash and n; WIDE has one Chinese character and 1000 x, so the cut leaves 1 +
    // 998 = 999 characters.
    AddLanguage("English.ini", "English",
                "TWO=first\\nsecond\n"
                "MANY=\\n a\\n\\nb\\\n"
                "CHINESE=机器重启中，\\n请耐心等待\n"
                "LONG=" +
                    long999 +
                    "yz\n"
                    "CUT=" +
                    std::string(998, 'x') +
                    "\\n\n"
                    "WIDE=中" +
                    std::string(1000, 'x') + "\n");
    AppContext ctx;
    Start(ctx);
    ctx.SelectLanguage("English");
    const struct {
        const char* key;
        std::string expected;
    } cases[] = {
        {"TWO", "first\nsecond"},
        {"MANY", "\n a\n\nb\\"},
        {"CHINESE", "机器重启中，\n请耐心等待"},
        {"LONG", long999},
        // The cut comes first: the backslash is the 999th character, its n is gone.
        {"CUT", std::string(998, 'x') + "\\"},
        // Characters, not bytes: the three-byte character counts once.
        {"WIDE", "中" + std::string(998, 'x')},
        {"ABSENT", "Not found"},
        {"two", "first\nsecond"},
    };
    // The last case looks up "two" and finds TWO, so keys match without regard to case, unlike
    // declared language names.
    for (const auto& c : cases) EXPECT_EQ(ctx.LookupString(c.key), c.expected) << c.key;
}

// Lookups are answered from what was read at selection time: each selection opens a file once, and
// edits show only after the next selection.
TEST_F(AppContextTest, EachLanguageFileIsReadOncePerSelection) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "counting file opens needs inotify (FileOpens is Linux-only)";
    const std::string chinese = AddLanguage("Chinese.ini", "Chinese", "A=甲\nB=乙\n");
    const std::string english = AddLanguage("English.ini", "English", "A=a\nB=b\n");
    // Since(path) counts the opens of that path since its previous call, so each check counts from
    // the one before.
    test::FileOpens opens({chinese, english});
    ASSERT_TRUE(opens.Watching());
    AppContext ctx;
    // Chinese.ini is the first file in name order and declares the default, so English.ini is
    // never opened during this start.
    Start(ctx);  // Chinese, the first file in name order
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ctx.LookupString(i % 2 ? "A" : "B"), i % 2 ? "甲" : "乙");
    EXPECT_EQ(opens.Since(chinese), 1);
    EXPECT_EQ(opens.Since(english), 0);

    ctx.SelectLanguage("English");
    for (int i = 0; i < 40; ++i) EXPECT_EQ(ctx.LookupString("A"), "a");
    EXPECT_EQ(opens.Since(chinese), 1);  // for the name it declares
    EXPECT_EQ(opens.Since(english), 1);

    // An edited file shows from the next selection on.
    AddLanguage("English.ini", "English", "A=edited\n");
    (void)opens.Since(english);
    // The cached text still answers without the edited file being opened.
    EXPECT_EQ(ctx.LookupString("A"), "a");
    EXPECT_EQ(opens.Since(english), 0);
    ctx.SelectLanguage("English");
    EXPECT_EQ(ctx.LookupString("A"), "edited");
    EXPECT_EQ(opens.Since(english), 1);
}

// Every write replaces setting.ini and so gives it a new inode number; an unchanged inode
// therefore shows the file was not written.
TEST_F(AppContextTest, SettingsFileIsWrittenOnlyWhenItsContentChanges) {
    if (test::RunningUnderWine())
        GTEST_SKIP() << "a write is seen by the file's new inode number, which Wine's stat does not give";
    AddLanguage("English.ini", "English", "");
    AddLanguage("Chinese.ini", "Chinese", "");
    const std::string settings = program.File("setting.ini");
    // A failed stat returns 0, which the assertion below treats as no file at all.
    auto inode = [&] {
        struct stat st {};
        return stat(settings.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    AppContext first;
    Start(first);  // writes Language=Chinese into a new file
    const auto written = inode();
    ASSERT_NE(written, 0u);

    AppContext again;
    Start(again);
    // Selecting the name already saved leaves the content as it is, so nothing is written.
    again.SelectLanguage("Chinese");
    EXPECT_EQ(inode(), written);  // every write replaces the file
    EXPECT_EQ(ReadFile(settings), "[Setting]\nLanguage=Chinese\n");

    // A different name changes the content, so the file is replaced.
    again.SelectLanguage("English");
    EXPECT_NE(inode(), written);
    EXPECT_EQ(SettingsLanguage(settings), "English");
}

// With the program directory read-only nothing is created there; settings move to
// config/kelvora/setting.ini, the start counts as a first one (Chinese), and the English choice
// survives a restart.
TEST_F(AppContextTest, ReadOnlyProgramDirectoryKeepsTheChoiceInTheUsersDirectory) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "Wine runs as root here, and root writes through any file mode";
    test::ScopedFileModesApply modes;
    std::string english = AddLanguage("English.ini", "English", "K=English text\n");
    chmod(program.path().c_str(), 0555);
    {
        AppContext ctx;
        Start(ctx);
        EXPECT_FALSE(FileExists(program.File("setting.ini")));
        EXPECT_EQ(ctx.settingsFilePath(), config.File("kelvora/setting.ini"));
        EXPECT_EQ(ctx.currentLanguage(), "Chinese");
        ctx.SelectLanguage("English");
    }
    AppContext restarted;
    Start(restarted);
    EXPECT_EQ(restarted.currentLanguage(), "English");
    EXPECT_EQ(restarted.languageFilePath(), english);
    EXPECT_EQ(SettingsLanguage(config.File("kelvora/setting.ini")), "English");
    chmod(program.path().c_str(), 0755);
}

// A read-only setting.ini beside the program is still read for the saved choice (English), while
// new choices go to the user's copy and the original keeps every byte.
TEST_F(AppContextTest, ReadOnlySettingsBesideTheProgramSeedTheUsersCopy) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "Wine runs as root here, and root writes through any file mode";
    test::ScopedFileModesApply modes;
    WriteFile(program.File("setting.ini"), "[Setting]\nLanguage=English\n");
    chmod(program.File("setting.ini").c_str(), 0444);
    AppContext ctx;
    Start(ctx);
    EXPECT_EQ(ctx.settingsFilePath(), config.File("kelvora/setting.ini"));
    EXPECT_EQ(ctx.currentLanguage(), "English");
    ctx.SelectLanguage("Chinese");
    EXPECT_EQ(SettingsLanguage(config.File("kelvora/setting.ini")), "Chinese");
    EXPECT_EQ(ReadFile(program.File("setting.ini")), "[Setting]\nLanguage=English\n");
}

// Readable by nobody but writable: every start would read "English" and
// every choice would be lost, so the user's copy takes over.
TEST_F(AppContextTest, UnreadableSettingsBesideTheProgramKeepTheChoiceInTheUsersCopy) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "Wine runs as root here, and root writes through any file mode";
    test::ScopedFileModesApply modes;
    // 0200 gives the owner write access only and 0000 no access, so in both runs the file cannot
    // be read; each run uses a fresh user directory so the two runs share no copy.
    for (mode_t mode : {0200, 0000}) {
        SCOPED_TRACE(mode);
        TempDir userConfig;
        WriteFile(program.File("setting.ini"), "[Setting]\nLanguage=English\n");
        chmod(program.File("setting.ini").c_str(), mode);
        {
            AppContext ctx;
            ctx.SetProgramDirectory(program.path());
            ctx.PrepareSettingsFile(userConfig.path());
            ctx.SelectLanguage("");
            EXPECT_EQ(ctx.settingsFilePath(), userConfig.File("kelvora/setting.ini"));
            EXPECT_EQ(ctx.currentLanguage(), "Chinese");  // nothing could be read: a first start
            ctx.SelectLanguage("English");
            ctx.SelectLanguage("Chinese");
        }
        AppContext restarted;
        restarted.SetProgramDirectory(program.path());
        restarted.PrepareSettingsFile(userConfig.path());
        restarted.SelectLanguage("");
        // Chinese, the last choice, comes back from the user's copy rather than the English held
        // in the unreadable file.
        EXPECT_EQ(restarted.currentLanguage(), "Chinese");
        // The file is made readable again only to check that its content never changed.
        chmod(program.File("setting.ini").c_str(), 0644);
        EXPECT_EQ(ReadFile(program.File("setting.ini")), "[Setting]\nLanguage=English\n");
    }
}

// On a full disk the choice holds until exit, setting.ini keeps every byte,
// and one diagnostic line tells why.
TEST(AppContextFullDisk, FailedWriteKeepsTheFileAndTheChoiceInMemory) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "a full disk needs a small tmpfs in a mount namespace of Linux";
    // A 64 KiB tmpfs takes a setting.ini of at least 4090 bytes and is then filled, so growing the
    // file or writing a new one fails.
    test::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    TempDir logDir;
    diaglog::Redirect(logDir.File("kelvora.log"));
    std::string original = "[Setting]\r\nLanguage=Chinese\r\n[Notes]\r\n";
    while (original.size() < 4090) original += "n=0123456789\r\n";
    WriteFile(disk.File("setting.ini"), original);
    ASSERT_TRUE(disk.Fill());

    AppContext ctx;
    ctx.SetProgramDirectory(disk.path());
    // An empty configuration home keeps the settings beside the program.
    ctx.PrepareSettingsFile("");
    ctx.SelectLanguage("");  // the same name again: nothing to write
    EXPECT_EQ(ctx.currentLanguage(), "Chinese");
    // The longer name cannot be stored: currentLanguage still reports it, setting.ini is
    // unchanged, and the listing shows no other file left behind on the disk.
    ctx.SelectLanguage("English (United Kingdom)");
    EXPECT_EQ(ctx.currentLanguage(), "English (United Kingdom)");
    EXPECT_EQ(ReadFile(disk.File("setting.ini")), original);
    EXPECT_EQ(disk.Listing(), "setting.ini ");

    diaglog::Redirect("");
    const std::string raw = ReadFile(logDir.File("kelvora.log"));
    // The first two bytes of the log are skipped before its UTF-16LE text is decoded; a log
    // shorter than that counts as empty.
    const std::string log = raw.size() >= 2 ? platform::Utf16LeToUtf8(raw.substr(2)) : std::string();
    const std::string line =
        "Language English (United Kingdom) not saved in " + disk.File("setting.ini") + ": No space left on device\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;  // that one line only
}

TEST_F(AppContextTest, WithoutAnywhereToWriteTheLanguageReadsAsEnglish) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "Wine runs as root here, and root writes through any file mode";
    test::ScopedFileModesApply modes;
    chmod(program.path().c_str(), 0555);
    AppContext ctx;
    ctx.SetProgramDirectory(program.path());
    ctx.PrepareSettingsFile("");
    ctx.SelectLanguage("");
    EXPECT_EQ(ctx.settingsFilePath(), program.File("setting.ini"));
    EXPECT_EQ(ctx.currentLanguage(), "English");
    EXPECT_FALSE(FileExists(program.File("setting.ini")));
    chmod(program.path().c_str(), 0755);
}

// With no program directory there is no settings path and no language file, so the name is English
// and every lookup answers "Not found".
TEST(AppContext, WithoutAProgramDirectoryEverythingTakesItsDefault) {
    AppContext ctx;
    ctx.SetProgramDirectory("");
    ctx.PrepareSettingsFile("");
    ctx.SelectLanguage("");
    EXPECT_EQ(ctx.settingsFilePath(), "");
    EXPECT_EQ(ctx.currentLanguage(), "English");
    EXPECT_EQ(ctx.languageFilePath(), "");
    EXPECT_EQ(ctx.LookupString("IDC_CLOSE"), "Not found");
}

TEST(AppContext, ChecksumOfTheActivePowerFrame) {
    // 00 06 | 01 01 44 50 | 00 96: the sum covers the bytes from the 0x01 on.
    const uint8_t body[] = {0x01, 0x01, 0x44, 0x50};
    // Only the four body bytes are passed; the leading 00 06 of the frame is left out of the sum.
    EXPECT_EQ(AppContext().Checksum16(body, 4), 0x0096);
}

}  // namespace
}  // namespace kelvora
