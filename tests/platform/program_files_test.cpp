#include "platform/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace kelvora::platform {
namespace {

namespace fs = std::filesystem;

// A prefix with a program directory bin/ and the install's data directory.
class ProgramFilesLookup : public ::testing::Test {
protected:
    std::string Bin() const { return root.File("bin"); }
    std::string Shared() const { return (fs::path(Bin()) / InstalledDataPath()).lexically_normal().string(); }
    void SetUp() override {
        fs::create_directories(Bin());
        fs::create_directories(Shared());
    }
    test::TempDir root;
};

TEST_F(ProgramFilesLookup, BesideTheProgramAsInTheBuildTree) {
    fs::create_directory(Bin() + "/Language");
    fs::create_directory(Shared() + "/Language");  // a copied folder inside a prefix still runs as a copy
    const ProgramFiles files = LocateProgramFiles(Bin());
    EXPECT_EQ(files.directory, Bin());
    EXPECT_FALSE(files.installed);
}

TEST_F(ProgramFilesLookup, UnderTheInstallPrefixWhenInstalled) {
    fs::create_directory(Shared() + "/Language");
    test::WriteFile(Bin() + "/Language", "");  // a file of that name is no folder of language files
    const ProgramFiles files = LocateProgramFiles(Bin());
    EXPECT_EQ(files.directory, root.path() + "/share/kelvora");
    EXPECT_TRUE(files.installed);
}

TEST_F(ProgramFilesLookup, FoundNowhereStaysWithTheProgram) {
    EXPECT_EQ(LocateProgramFiles(Bin()).directory, Bin());
    EXPECT_FALSE(LocateProgramFiles(Bin()).installed);
    EXPECT_EQ(LocateProgramFiles("").directory, "");
}

TEST(ProgramFiles, TheBuildTreeRunsAsACopyAndTheTestsAreNoInstall) {
    const std::string tests = ProgramDirectory();
    const std::string bin = (fs::path(tests).parent_path() / "bin").string();
    EXPECT_EQ(LocateProgramFiles(bin).directory, bin);
    EXPECT_FALSE(LocateProgramFiles(bin).installed);
    EXPECT_EQ(RunningProgramFiles().directory, tests);
    EXPECT_FALSE(RunningProgramFiles().installed);
}

}  // namespace
}  // namespace kelvora::platform
