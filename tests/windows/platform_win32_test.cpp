// The Windows platform layer itself, run under Wine by scripts/windows-test.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/icmp.h"
#include "platform/ini_file.h"
#include "platform/instance_lock.h"
#include "platform/socket.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using platform::InstanceLock;

TEST(WindowsIcmp, LoopbackAnswersAnEcho) {
    platform::IcmpSocket icmp;
    int error = 0;
    ASSERT_EQ(icmp.Open(platform::IcmpSocketKind::Ping, &error), 0) << error;
    uint32_t loopback = 0;
    ASSERT_TRUE(platform::ParseIpv4("127.0.0.1", &loopback));
    // Only the first byte is 0x61; aggregate initialisation sets the other 31 bytes to zero.
    const uint8_t data[32] = {0x61};
    EXPECT_EQ(icmp.Echo(loopback, data, sizeof data, 64, 2000, &error), 1) << "error " << error;
    EXPECT_EQ(error, 0);
    EXPECT_EQ(icmp.Close(), 0);
    EXPECT_FALSE(icmp.IsOpen());
}

// Echo on a socket that was never opened must return 0 and set a nonzero error, even with no
// payload (nullptr, length 0).
TEST(WindowsIcmp, NoEchoThroughAClosedHandle) {
    platform::IcmpSocket icmp;
    int error = 0;
    uint32_t loopback = 0;
    ASSERT_TRUE(platform::ParseIpv4("127.0.0.1", &loopback));
    EXPECT_EQ(icmp.Echo(loopback, nullptr, 0, 64, 100, &error), 0);
    EXPECT_NE(error, 0);
}

// DefaultPath turns a bare name into "Local\\" plus that name. Two holders in one process then
// compete for it: the second is refused while the first holds it, and Release frees the name for
// the second.
TEST(WindowsInstanceLock, SecondHolderOfTheSameNameIsRefusedUntilTheFirstLetsGo) {
    const std::string name = InstanceLock::DefaultPath("kelvora-test-lock");
    EXPECT_EQ(name, "Local\\kelvora-test-lock");
    InstanceLock first, second;
    ASSERT_EQ(first.Acquire(name), InstanceLock::Result::Acquired);
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(second.Acquire(name), InstanceLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_EQ(second.Acquire(name), InstanceLock::Result::Acquired);
}

// Each lock file path gets its own lock, so a and b are both held together. A third holder of a's
// path is refused because a is still held until the test ends.
TEST(WindowsInstanceLock, FilePathsNameTheirOwnMutex) {
    test::TempDir dir;
    InstanceLock a, b, again;
    ASSERT_EQ(a.Acquire(dir.File("a.lock")), InstanceLock::Result::Acquired);
    EXPECT_EQ(b.Acquire(dir.File("b.lock")), InstanceLock::Result::Acquired);
    EXPECT_EQ(again.Acquire(dir.File("a.lock")), InstanceLock::Result::HeldElsewhere);
}

// Names outside the ANSI code page reach the file system whole.
TEST(WindowsFiles, WideNamesAreWrittenListedAndReadBack) {
    test::TempDir dir;
    const std::string folder = dir.File("设置 Ünïcode");
    ASSERT_TRUE(platform::MakeDirectories(folder + "/下层"));
    EXPECT_TRUE(platform::IsDirectory(folder + "/下层"));
    const std::string file = folder + "/语言.ini";
    ASSERT_TRUE(platform::WriteIniString(file, "Setting", "Language", "中文"));
    EXPECT_EQ(platform::ReadIniString(file, "Setting", "Language", "", 100), "中文");
    ASSERT_TRUE(platform::WriteIniString(file, "Setting", "Language", "English"));
    // Section and key are given in other letter case here and still find the value, so the lookup
    // ignores case.
    EXPECT_EQ(platform::ReadIniString(file, "setting", "LANGUAGE", "", 100), "English");
    std::vector<std::string> names = platform::RegularFilesIn(folder);
    EXPECT_EQ(names, std::vector<std::string>{"语言.ini"});  // no temporary file left beside it
    EXPECT_TRUE(platform::RenameFile(file, folder + "/旧.ini"));
    // After the rename, the old name no longer exists at all.
    EXPECT_EQ(platform::KindOfPath(file), platform::PathKind::Missing);
    EXPECT_TRUE(platform::RemoveFile(folder + "/旧.ini"));
    EXPECT_TRUE(platform::RegularFilesIn(folder).empty());
}

TEST(WindowsFiles, ReadingADirectoryOrAMissingFile) {
    test::TempDir dir;
    std::string bytes;
    // A missing file reads as 0, while a directory gives -1 with errno EISDIR, so callers can tell
    // the two apart.
    EXPECT_EQ(platform::ReadWholeFile(dir.File("missing.ini"), &bytes), 0);
    EXPECT_EQ(platform::ReadWholeFile(dir.path(), &bytes), -1);
    EXPECT_EQ(errno, EISDIR);
}

TEST(WindowsFiles, AppendFileGrowsAtTheEnd) {
    test::TempDir dir;
    platform::AppendFile log;
    ASSERT_TRUE(log.Open(dir.File("k.log")));
    // A new log starts at size 0, and each Append adds at the end: "ab" then "cd" makes 4 bytes,
    // read back as "abcd".
    EXPECT_EQ(log.Size(), 0);
    EXPECT_TRUE(log.Append("ab"));
    EXPECT_TRUE(log.Append("cd"));
    EXPECT_EQ(log.Size(), 4);
    log.Close();
    EXPECT_EQ(test::ReadFile(dir.File("k.log")), "abcd");
    EXPECT_FALSE(log.Open(dir.path()));  // a directory is no log
}

// Whatever the ANSI code page, a text either converts and comes back whole,
// or is refused: never a silent '?' in its place.
TEST(WindowsCodePage, ConvertsBothWaysOrRefuses) {
    // A text the code page cannot hold yields no value and is skipped. Any text that converts must
    // contain no '?' and must come back as the same UTF-8.
    for (const std::string text : {"plain", "Grüße", "中文", "€ 5"}) {
        const auto local = platform::Utf8ToLocale(text);
        if (!local) continue;
        EXPECT_EQ(local->find('?'), std::string::npos) << text;
        EXPECT_EQ(platform::LocaleToUtf8(*local), text);
    }
    // Plain ASCII converts unchanged whatever the code page, so this optional always holds
    // "plain".
    EXPECT_EQ(platform::Utf8ToLocale("plain"), "plain");
    EXPECT_FALSE(platform::Utf8ToLocale("\xFF\xFE").has_value());  // not UTF-8 at all
}

}  // namespace
}  // namespace kelvora
