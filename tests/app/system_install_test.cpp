/*
 * Checks that an AppContext whose program directory is a shared folder keeps its settings file
 * only under the given user configuration home, and never writes one beside the program files. The
 * fixture puts a single English language file in a fresh shared directory. Start calls
 * SetProgramDirectory, then PrepareUserSettingsFile, then SelectLanguage, in that order. The three
 * cases are: a choice that is saved and read back after a restart, no user home at all, and a home
 * whose settings directory cannot be made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/AppContext.h"
#include "platform/ini_file.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using test::FileExists;
using test::TempDir;
using test::WriteFile;

// An installed program's files in a directory it could write to (as root can
// write to /usr/share), and the user's configuration home.
class SystemInstall : public ::testing::Test {
protected:
    // Each test gets its own shared directory whose only language file is Language/English.ini;
    // its IDC_CLOSE entry lets a test see that strings really come from it.
    SystemInstall() {
        std::filesystem::create_directory(shared.File("Language"));
        english = shared.File("Language/English.ini");
        WriteFile(english, "[Setting]\nLanguage=English\n[String]\nIDC_CLOSE=Close\n");
    }
    void Start(AppContext& ctx, const std::string& configHome) {
        ctx.SetProgramDirectory(shared.path());
        ctx.PrepareUserSettingsFile(configHome);
        // An empty name leaves the choice to what the settings hold: the tests expect Chinese on a
        // first start with a user home and English when there is none.
        ctx.SelectLanguage("");
    }

    TempDir shared, config;
    std::string english;
};

TEST_F(SystemInstall, SettingsLiveInTheUsersDirectoryOnlyAndSurviveARestart) {
    {
        AppContext ctx;
        Start(ctx, config.path());
        EXPECT_EQ(ctx.settingsFilePath(), config.File("kelvora/setting.ini"));
        EXPECT_EQ(ctx.currentLanguage(), "Chinese");  // a first start, as beside the program
        ctx.SelectLanguage("English");
    }
    // A second context on the same home must pick up the language chosen by the first, which is
    // already destroyed.
    AppContext restarted;
    Start(restarted, config.path());
    EXPECT_EQ(restarted.currentLanguage(), "English");
    EXPECT_EQ(restarted.languageFilePath(), english);
    EXPECT_EQ(restarted.LookupString("IDC_CLOSE"), "Close");
    // The saved file holds nothing but the Setting section with the chosen language.
    EXPECT_EQ(test::ReadFile(config.File("kelvora/setting.ini")), "[Setting]\nLanguage=English\n");
    EXPECT_FALSE(FileExists(shared.File("setting.ini")));
}

TEST_F(SystemInstall, WithoutAUserDirectoryTheChoiceLastsUntilExitAndNothingIsWrittenBesideTheFiles) {
    AppContext ctx;
    Start(ctx, "");
    EXPECT_EQ(ctx.settingsFilePath(), "");
    EXPECT_EQ(ctx.currentLanguage(), "English");
    EXPECT_EQ(ctx.languageFilePath(), english);
    ctx.SelectLanguage("Chinese");
    EXPECT_EQ(ctx.currentLanguage(), "Chinese");
    EXPECT_FALSE(FileExists(shared.File("setting.ini")));
}

TEST_F(SystemInstall, AUserDirectoryThatCannotBeMadeLeavesNothingBehindEither) {
    WriteFile(config.File("kelvora"), "");  // a file where the directory should be
    AppContext ctx;
    Start(ctx, config.path());
    // Failing to make the directory yields an empty settings path, with no fallback to the program
    // directory.
    EXPECT_EQ(ctx.settingsFilePath(), "");
    EXPECT_FALSE(FileExists(shared.File("setting.ini")));
}

}  // namespace
}  // namespace kelvora
