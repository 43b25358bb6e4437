/*
 * Checks the diagnostic log: lines are written as UTF-16LE after a byte order mark, each with a
 * "[pid-tid] timestamp : " prefix and a CRLF ending, and the file is rotated into numbered older
 * files once it reaches diaglog::kRotateSize. The fixture points the log at a fresh temp file, and
 * the helpers strip the mark, convert to UTF-8, split on CRLF and cut the prefix off so messages
 * can be compared exactly. Further tests cover the program-to-log path mapping, the fallback under
 * XDG_STATE_HOME, owner-only permissions, and rotation and writing that never go through a planted
 * link or pipe.
 */
#include "log/diag_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <sstream>
#include <thread>

#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

// The message of a line "[pid-tid] yyyy-mm-dd hh:mm:ss.mmm : message", or
// nullopt when the prefix is not of that shape.
std::optional<std::string> MessageOf(const std::string& line) {
    int v[9];
    // %n is stored only when scanning gets that far, so used stays -1 for any line that stops
    // matching earlier.
    int used = -1;
    sscanf(line.c_str(), "[%d-%d] %4d-%2d-%2d %2d:%2d:%2d.%3d : %n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
           &v[7], &v[8], &used);
    // Spaces in a scanf format match any run of whitespace, including none, so the three
    // characters before the message are checked to be exactly " : ".
    if (used <= 0 || line.compare(static_cast<size_t>(used) - 3, 3, " : ") != 0) return std::nullopt;
    return line.substr(static_cast<size_t>(used));
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    // Example: "a\r\nb" gives "a" and "b", while "a\r\n" gives only "a"; a doubled CRLF yields an
    // empty line between.
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start != text.size()) lines.push_back(text.substr(start));  // an unterminated tail
    return lines;
}

class DiagLog : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.File("kelvora.log");
        diaglog::Redirect(path);
    }
    void TearDown() override { diaglog::Redirect(""); }
    std::string Text(const std::string& p) {
        std::string raw = test::ReadFile(p);
        // The first two bytes are the byte order mark and are dropped before conversion; a file
        // shorter than that reads as empty.
        return raw.size() >= 2 ? platform::Utf16LeToUtf8(raw.substr(2)) : std::string();
    }
    void MakeFileOfSize(off_t size) {
        test::WriteFile(path, "");
        // truncate pads the empty file with zero bytes up to exactly size, giving a file of that
        // length with no mark.
        ASSERT_EQ(truncate(path.c_str(), size), 0);
    }

    test::TempDir dir;
    std::string path;
};

TEST_F(DiagLog, LinesAreUtf16WithBomPrefixAndCrLf) {
    WriteLog("Harvo_ID(%s)", "AB12");
    // Non-ASCII text must survive formatting and the UTF-16LE round trip unchanged.
    WriteLog("读取装机容量(%d) !", 7);
    std::string raw = test::ReadFile(path);
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE");
    std::string text = Text(path);
    // The text must end with CRLF, so CrLfLines finds no unterminated tail and yields exactly two
    // lines.
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    std::vector<std::string> lines = CrLfLines(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    EXPECT_EQ(MessageOf(lines[0]), std::optional<std::string>("Harvo_ID(AB12)")) << lines[0];
    EXPECT_EQ(MessageOf(lines[1]), std::optional<std::string>("读取装机容量(7) !")) << lines[1];
}

TEST_F(DiagLog, NarrowLinesAreFollowedByAnEmptyLine) {
    WriteLogA("ERROR: %d", 5);
    std::string text = Text(path);
    const std::string tail = " : ERROR: 5\r\n\r\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(DiagLog, RotatesOnlyFromTheLimitOn) {
    // One byte below the limit, a write does not rotate; at exactly kRotateSize it does, so the
    // limit is inclusive.
    MakeFileOfSize(diaglog::kRotateSize - 1);
    WriteLog("below");
    EXPECT_FALSE(test::FileExists(path + ".1"));
    diaglog::Redirect(path);
    MakeFileOfSize(diaglog::kRotateSize);
    WriteLog("at limit");
    EXPECT_TRUE(test::FileExists(path + ".1"));
    EXPECT_EQ(test::ReadFile(path).substr(0, 2), "\xFF\xFE");  // the new file starts over
    EXPECT_NE(Text(path).find("at limit"), std::string::npos);
}

TEST_F(DiagLog, KeepsSixteenOlderFilesNewestFirst) {
    for (int n = 1; n <= 17; ++n) {
        test::WriteFile(path, "generation " + std::to_string(n));
        // Padding to kRotateSize keeps the generation text at the front and makes the following
        // write rotate.
        ASSERT_EQ(truncate(path.c_str(), diaglog::kRotateSize), 0);
        diaglog::Redirect(path);
        WriteLog("after %d", n);
    }
    // After 17 rotations generation n sits at ".(18 - n)": 17 at ".1", 2 at ".16", and generation
    // 1 has been dropped rather than moved to ".17".
    EXPECT_EQ(test::ReadFile(path + ".1").substr(0, 13), "generation 17");
    EXPECT_EQ(test::ReadFile(path + ".16").substr(0, 12), "generation 2");
    EXPECT_FALSE(test::FileExists(path + ".17"));
}

TEST_F(DiagLog, LevelsAboveTheConstantAreNotWritten) {
    // Level 5 is dropped and level 4 kept, which pins the threshold between them.
    TARN_LOG(5, "level five");
    TARN_LOG(4, "level four");
    std::string text = Text(path);
    EXPECT_EQ(text.find("level five"), std::string::npos);
    EXPECT_NE(text.find("level four"), std::string::npos);
}

TEST_F(DiagLog, ConcurrentWritersNeverInterleaveLines) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) WriteLog("writer %d line %d end", t, i);
        });
    for (auto& th : threads) th.join();
    std::vector<std::string> lines = CrLfLines(Text(path));
    // Four writers times 200 lines gives 800; a line split or merged by interleaving would change
    // the count or break a prefix or ending.
    ASSERT_EQ(lines.size(), 800u);
    for (const std::string& line : lines) {
        std::optional<std::string> message = MessageOf(line);
        ASSERT_TRUE(message && message->rfind("writer ", 0) == 0 && message->size() > 4 &&
                    message->substr(message->size() - 4) == " end")
            << line;
    }
}

TEST(DiagLogPath, ExtensionOfTheProgramFileBecomesLog) {
    EXPECT_EQ(diaglog::PathForProgram("/opt/kelvora/bin/kelvora"), "/opt/kelvora/bin/kelvora.log");
    // Only the part after the last slash is treated as an extension.
    EXPECT_EQ(diaglog::PathForProgram("/opt/kelvora/prog.exe"), "/opt/kelvora/prog.log");
    // A dot in a directory name is not an extension.
    EXPECT_EQ(diaglog::PathForProgram("/home/u/.local/bin/kelvora"), "/home/u/.local/bin/kelvora.log");
}

TEST(DiagLogFallback, UnwritableDirectoryMovesTheLogToTheStateDirectory) {
    test::TempDir dir;
    std::string state = dir.File("state");
    // The fallback directory comes from XDG_STATE_HOME, so the test points it into its own temp
    // directory and unsets it afterwards.
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    // The directory missing-dir does not exist, so the log cannot be created there.
    diaglog::Redirect(dir.File("missing-dir/kelvora.log"));
    WriteLog("kept");
    diaglog::Redirect("");
    unsetenv("XDG_STATE_HOME");
    std::string raw = test::ReadFile(state + "/kelvora/kelvora.log");
    EXPECT_NE(platform::Utf16LeToUtf8(raw).find("kept"), std::string::npos);
}

// A line for a log name where something else was planted goes to the state
// directory; what was planted, and what a link points to, stay untouched.
TEST(DiagLogPlanted, SymbolicLinkOrPipeAtTheLogsNameIsNeverWrittenThrough) {
    const struct {
        const char* name;
        bool fifo;
    } cases[] = {{"symbolic link", false}, {"named pipe", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string target = dir.File("precious.txt");
        const std::string path = dir.File("kelvora.log");
        test::WriteFile(target, "keep me");
        if (c.fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        } else {
            ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        }
        setenv("XDG_STATE_HOME", dir.File("state").c_str(), 1);
        diaglog::Redirect(path);
        WriteLog("planted line");
        // CurrentPath is read before the redirect ends, while it still names where the line went.
        const std::string landed = diaglog::CurrentPath();
        diaglog::Redirect("");
        unsetenv("XDG_STATE_HOME");

        EXPECT_EQ(test::ReadFile(target), "keep me");
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        // lstat shows the planted entry is still a pipe or a link, neither replaced nor followed.
        EXPECT_EQ(c.fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode), true);
        EXPECT_EQ(landed, dir.File("state/kelvora/kelvora.log"));
        EXPECT_NE(platform::Utf16LeToUtf8(test::ReadFile(landed)).find("planted line"), std::string::npos);
    }
}

TEST_F(DiagLog, NewFileIsForItsOwnerOnly) {
    // With a zero umask, the mode comes only from what the logger asks for when it creates the
    // file.
    const mode_t saved = umask(0);
    WriteLog("private");
    umask(saved);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DiagLog, RotationMovesOnlyRegularFiles) {
    test::TempDir elsewhere;
    const std::string target = elsewhere.File("precious.txt");
    test::WriteFile(target, "keep me");
    MakeFileOfSize(diaglog::kRotateSize);
    test::WriteFile(path + ".2", "older");
    // Links among the older files: one where the newest goes, one in the middle, the oldest.
    for (const char* suffix : {".1", ".3", ".16"}) ASSERT_EQ(symlink(target.c_str(), (path + suffix).c_str()), 0);
    WriteLog("after rotation");

    EXPECT_EQ(test::ReadFile(target), "keep me");
    struct stat st {};
    // The old log replaced the link at ".1" (the link, not its target, went).
    ASSERT_EQ(lstat((path + ".1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, diaglog::kRotateSize);
    // ".2" moved over the link at ".3"; the link at ".16" was neither moved nor removed.
    EXPECT_EQ(test::ReadFile(path + ".3"), "older");
    ASSERT_EQ(lstat((path + ".16").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The link at ".16" was not moved on to ".17".
    EXPECT_FALSE(test::FileExists(path + ".17"));
    EXPECT_NE(Text(path).find("after rotation"), std::string::npos);
}

}  // namespace
}  // namespace kelvora
