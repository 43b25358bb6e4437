/*
 * Exercises ReadIniString and WriteIniString on real files in temporary directories. Reads follow
 * profile rules: the default comes back when the file, section or key is missing, names match
 * regardless of case and surrounding blanks, a UTF-8 or UTF-16 byte-order mark is honoured, and
 * results are cut to the buffer size less one code point. Writes change only the key's line or
 * insert one where the section ends, keeping the file's encoding, other line ends, mode and
 * symbolic link, and they refuse texts that would change the file's structure. When a write cannot
 * happen, because of a missing or read-only place or a full disk, the call fails and the file
 * keeps its exact bytes.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/file_modes.h"
#include "support/small_tmpfs.h"
#include "support/temp_dir.h"

namespace kelvora::platform {
namespace {

using test::ReadFile;
using test::ScopedFileModesApply;
using test::TempDir;
using test::WriteFile;

// UTF-16LE bytes of a text, as an editor saving "Unicode" writes them.
std::string Utf16Le(const std::u16string& text) {
    // Emits each UTF-16 code unit low byte first. For example, "在" (U+5728) becomes 0x28 then
    // 0x57.
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// One read case. The content goes into a fresh test.ini, the key is read with "DEFAULT" as default
// and the given buffer size, and the result must equal expected.
struct ReadCase {
    const char* name;
    std::string content;  // file content; "<none>" for a missing file
    const char* section;
    const char* key;
    // The result holds at most buffer - 1 code points. A buffer of 4 keeps three of five
    // characters, a buffer of 1 keeps none, and a buffer of 3 cuts the default to "DE".
    size_t buffer;
    std::string expected;
};

TEST(IniFileRead, FollowsProfileSemantics) {
    const std::string d = "DEFAULT";
    const ReadCase cases[] = {
        {"missing file", "<none>", "Setting", "Language", 1000, d},
        {"missing section", "[Other]\nLanguage=Chinese\n", "Setting", "Language", 1000, d},
        {"missing key", "[Setting]\nColour=Blue\n", "Setting", "Language", 1000, d},
        {"key before any section", "Language=Chinese\n[Setting]\n", "Setting", "Language", 1000, d},
        {"key of the next section", "[Setting]\n[Next]\nLanguage=Chinese\n", "Setting", "Language", 1000, d},
        {"names ignore case", "[setting]\nLANGUAGE=Chinese\n", "SETTING", "language", 1000, "Chinese"},
        {"non-ASCII names ignore case", "[Сеть]\nÉtat=1\n", "СЕТЬ", "état", 1000, "1"},
        {"CRLF line ends", "[Setting]\r\nLanguage=Chinese\r\nX=1\r\n", "Setting", "Language", 1000, "Chinese"},
        {"byte-order mark", "\xEF\xBB\xBF[Setting]\nLanguage=Chinese\n", "Setting", "Language", 1000, "Chinese"},
        {"blanks around names and value", "  [ Setting ]  \n\t Language  =  Chinese \t\n", "Setting", "Language", 1000,
         "Chinese"},
        {"comment lines", "[Setting]\n; Language=English\n# Language=French\nLanguage=Chinese\n", "Setting", "Language",
         1000, "Chinese"},
        {"first of two keys", "[Setting]\nLanguage=Chinese\nLanguage=English\n", "Setting", "Language", 1000,
         "Chinese"},
        {"first of two sections", "[Setting]\nLanguage=Chinese\n[Setting]\nLanguage=English\n", "Setting", "Language",
         1000, "Chinese"},
        {"'=' inside the value", "[Net]\nUrl=a=b\n", "Net", "Url", 1000, "a=b"},
        {"quoted value keeps inner blanks", "[S]\nK=\" a b \"\n", "S", "K", 1000, " a b "},
        {"empty value is not the default", "[S]\nK=\n", "S", "K", 1000, ""},
        {"no final line end", "[S]\nK=v", "S", "K", 1000, "v"},
        {"UTF-8 value", "[String]\nIDC_ONLINE=在线\n", "String", "IDC_ONLINE", 1000, "在线"},
        {"cut to buffer - 1 code points", "[S]\nK=一二三四五\n", "S", "K", 4, "一二三"},
        {"buffer of one holds nothing", "[S]\nK=abc\n", "S", "K", 1, ""},
        {"default is cut too", "<none>", "S", "K", 3, "DE"},
    };
    // Each case gets its own directory, so no file carries over from the case before.
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.File("test.ini");
        if (c.content != "<none>") WriteFile(path, c.content);
        EXPECT_EQ(ReadIniString(path, c.section, c.key, d, c.buffer), c.expected) << c.name;
    }
}

TEST(IniFileRead, Utf16FileWithByteOrderMark) {
    TempDir dir;
    std::string path = dir.File("test.ini");
    WriteFile(path, std::string("\xFF\xFE", 2) + Utf16Le(u"[String]\r\nK=在线\r\n"));
    EXPECT_EQ(ReadIniString(path, "String", "K", "", 1000), "在线");
}

// One write case. The before text is the starting content; the after text is the exact bytes
// expected once the key is written.
struct WriteCase {
    const char* name;
    std::string before;  // "<none>" for a missing file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST(IniFileWrite, EditsOnlyTheOneLine) {
    const WriteCase cases[] = {
        {"creates the file", "<none>", "Setting", "Language", "Chinese", "[Setting]\nLanguage=Chinese\n"},
        {"replaces a value, keeping its key's spelling, comments, BOM and CRLF",
         "\xEF\xBB\xBF; settings\r\n[setting]\r\n  language = English\r\nOther=1\r\n", "Setting", "Language", "Chinese",
         "\xEF\xBB\xBF; settings\r\n[setting]\r\nlanguage=Chinese\r\nOther=1\r\n"},
        {"adds a key after the section's last entry", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", "a", "z", "3",
         "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
        {"adds a key to an empty section", "[A]\n[B]\ny=2\n", "A", "x", "1", "[A]\nx=1\n[B]\ny=2\n"},
        {"appends a missing section", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n\n[B]\nk=v\n"},
        {"writes only the first of two sections", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "9", "[S]\nk=9\n[S]\nk=2\n"},
        {"writes an empty value", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.File("test.ini");
        if (c.before != "<none>") WriteFile(path, c.before);
        EXPECT_TRUE(WriteIniString(path, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        // Reading the key back must give the value just written, whatever the file held before.
        EXPECT_EQ(ReadIniString(path, c.section, c.key, "DEFAULT", 1000), c.value) << c.name;
    }
}

// Each text would add a line, merge a key with its value, or read back as a comment or a section.
// The write must fail and leave the file byte for byte as it was.
TEST(IniFileWrite, RefusesTextsThatWouldBreakTheFile) {
    const struct {
        const char* name;
        std::string section, key, value;
    } cases[] = {
        {"line feed in value", "S", "k", "a\n[Evil]\nk=1"},
        {"carriage return in value", "S", "k", "a\rb"},
        {"NUL in value", "S", "k", std::string("a\0b", 3)},
        {"line feed in key", "S", "k\nx", "1"},
        {"'=' in key", "S", "k=x", "1"},
        {"']' in section", "S]x", "k", "1"},
        {"empty key", "S", "", "1"},
        {"blank section", " ", "k", "1"},
        {"key that reads as a comment", "S", ";k", "1"},
        {"key that reads as a section", "S", "[k", "1"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.File("test.ini");
        WriteFile(path, "[S]\nk=0\n");
        EXPECT_FALSE(WriteIniString(path, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(ReadFile(path), "[S]\nk=0\n") << c.name;
    }
}

// An existing UTF-16LE file with a byte-order mark is written back in the same encoding, keeping
// its CR LF line ends.
TEST(IniFileWrite, KeepsUtf16EncodingOfAnExistingFile) {
    TempDir dir;
    std::string path = dir.File("test.ini");
    WriteFile(path, std::string("\xFF\xFE", 2) + Utf16Le(u"[S]\r\nk=0\r\n"));
    ASSERT_TRUE(WriteIniString(path, "S", "k", "中文"));
    EXPECT_EQ(ReadFile(path), std::string("\xFF\xFE", 2) + Utf16Le(u"[S]\r\nk=中文\r\n"));
}

TEST(IniFileWrite, ThroughASymbolicLinkUpdatesItsTarget) {
    TempDir dir;
    WriteFile(dir.File("real.ini"), "[S]\nk=0\n");
    // link.ini points at real.ini. After the write, lstat (which does not follow links) must still
    // see a link, and the target must hold the new value.
    ASSERT_EQ(symlink(dir.File("real.ini").c_str(), dir.File("link.ini").c_str()), 0);
    ASSERT_TRUE(WriteIniString(dir.File("link.ini"), "S", "k", "1"));
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("link.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile(dir.File("real.ini")), "[S]\nk=1\n");
}

TEST(IniFileWrite, FailsWithoutWritingWhereItMayNot) {
    ScopedFileModesApply modes;
    TempDir dir;

    // Missing directory.
    EXPECT_FALSE(WriteIniString(dir.File("none/test.ini"), "S", "k", "1"));

    // Read-only file in a writable directory: left as it is.
    std::string readOnly = dir.File("ro.ini");
    WriteFile(readOnly, "[S]\nk=0\n");
    // Read-only file in a writable directory: the call fails and the content is unchanged.
    chmod(readOnly.c_str(), 0444);
    EXPECT_FALSE(WriteIniString(readOnly, "S", "k", "1"));
    EXPECT_EQ(ReadFile(readOnly), "[S]\nk=0\n");

    // Read-only directory: no new file, but a writable file in it is rewritten in place.
    std::string sub = dir.File("sub");
    mkdir(sub.c_str(), 0755);
    WriteFile(sub + "/rw.ini", "[S]\nk=0\n");
    chmod((sub + "/rw.ini").c_str(), 0666);
    // The directory becomes read-only only after rw.ini exists. A new file cannot be created
    // there, yet the existing writable file is still rewritten in place.
    chmod(sub.c_str(), 0555);
    EXPECT_FALSE(WriteIniString(sub + "/new.ini", "S", "k", "1"));
    EXPECT_FALSE(test::FileExists(sub + "/new.ini"));
    EXPECT_TRUE(WriteIniString(sub + "/rw.ini", "S", "k", "1"));
    EXPECT_EQ(ReadFile(sub + "/rw.ini"), "[S]\nk=1\n");
    chmod(sub.c_str(), 0755);
}

TEST(IniFileWrite, BlanksAroundTheNamesAskedForAreNotPartOfThem) {
    TempDir dir;
    std::string path = dir.File("test.ini");
    WriteFile(path, "[S]\nk=0\n[T]\n");
    // Blanks and tabs around the asked-for names are trimmed, both when writing and when reading.
    // The empty section T receives its new key.
    ASSERT_TRUE(WriteIniString(path, " S\t", " k ", "1"));
    ASSERT_TRUE(WriteIniString(path, "T ", "\tnew", "2"));
    EXPECT_EQ(ReadFile(path), "[S]\nk=1\n[T]\nnew=2\n");
    EXPECT_EQ(ReadIniString(path, " S", "k\t", "", 1000), "1");
    EXPECT_EQ(ReadIniString(path, "T", " new ", "", 1000), "2");
}

TEST(IniFileWrite, OtherLinesKeepTheirOwnLineEnds) {
    TempDir dir;
    std::string path = dir.File("test.ini");
    // Mostly CR LF, one bare LF, and a value that ends in a CR of its own.
    WriteFile(path, "[S]\r\nk=0\n[T]\r\nv=x\r\r\nlast=1\r");
    ASSERT_EQ(ReadIniString(path, "T", "v", "", 1000), "x\r");
    ASSERT_EQ(ReadIniString(path, "T", "last", "", 1000), "1");
    // k2 is placed right after k=0 and ends in CR LF, as most lines here do, while k=0 keeps its
    // bare LF. Appending section U first completes the last line "last=1\r" to CR LF and adds a
    // blank line; both reads still give their old values.
    ASSERT_TRUE(WriteIniString(path, "S", "k2", "2"));
    ASSERT_TRUE(WriteIniString(path, "U", "u", "3"));
    EXPECT_EQ(ReadFile(path), "[S]\r\nk=0\nk2=2\r\n[T]\r\nv=x\r\r\nlast=1\r\n\r\n[U]\r\nu=3\r\n");
    EXPECT_EQ(ReadIniString(path, "T", "v", "", 1000), "x\r");
    EXPECT_EQ(ReadIniString(path, "T", "last", "", 1000), "1");
}

TEST(IniFileWrite, ALineThatAlreadyReadsSoIsNotWritten) {
    ScopedFileModesApply modes;
    TempDir dir;
    const std::string path = dir.File("test.ini");
    WriteFile(path, "[S]\nk=0\n");
    chmod(path.c_str(), 0444);  // a write would fail
    // "s" and "K" match "[S]" and "k" regardless of case, and the value is the same. So nothing is
    // written, and the call succeeds although the file is read-only.
    EXPECT_TRUE(WriteIniString(path, "s", "K", "0"));
    EXPECT_EQ(ReadFile(path), "[S]\nk=0\n");
    // The same value spelt otherwise is written as the writer spells it.
    chmod(path.c_str(), 0644);
    WriteFile(path, "[S]\nk = 0\n");
    EXPECT_TRUE(WriteIniString(path, "S", "k", "0"));
    EXPECT_EQ(ReadFile(path), "[S]\nk=0\n");
}

TEST(IniFileWrite, ReplacementKeepsTheFileMode) {
    TempDir dir;
    std::string path = dir.File("test.ini");
    WriteFile(path, "[S]\nk=0\n");
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(WriteIniString(path, "S", "k", "1"));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the permission bits are compared; 0640 must survive the rewrite.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// setting.ini just under one page on a disk with no byte left: whatever the
// write cannot do, the file stays exactly as it was.
TEST(IniFileWrite, FullDiskLeavesTheFileAsItWas) {
    // Numbered keys under [Other] pad the file to at least 4000 bytes, and key7 is among them for
    // the checks below.
    std::string original = "; settings\r\n[Setting]\r\nLanguage=Chinese\r\n[Other]\r\n";
    for (int k = 0; original.size() < 4000; ++k) original += "key" + std::to_string(k) + "=some value\r\n";
    // A 600-character value makes the file grow past its page.
    const std::string longName(600, 'E');
    // "English" and "Chinese" both have seven letters, so that value keeps the file's size.
    // Through a new copy it finds no room, but written in place it fits the space the file already
    // has.
    const struct {
        const char* name;
        bool readOnlyDirectory;  // the write goes to the file itself
        std::string language;
        bool written;
    } cases[] = {
        {"grows past its page", false, longName, false},
        {"same size, the new copy finds no room", false, "English", false},
        {"unchanged value needs no write", false, "Chinese", true},
        {"in place, grows past its page", true, longName, false},
        {"in place, same size", true, "English", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh 64 KiB tmpfs that Fill leaves with no free byte. If it cannot be
        // mounted, the test is skipped.
        test::SmallTmpfs disk(64 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
        ScopedFileModesApply modes;
        const std::string path = disk.File("setting.ini");
        WriteFile(path, original);
        ASSERT_TRUE(disk.Fill());
        if (c.readOnlyDirectory) chmod(disk.path().c_str(), 0555);

        // errno is cleared before the call and saved right after it, before chmod can change it. A
        // refused write must leave ENOSPC.
        errno = 0;
        EXPECT_EQ(WriteIniString(path, "Setting", "Language", c.language), c.written);
        const int error = errno;
        // The directory's mode is restored before the checks, so the directory is normal again for
        // the listing and for the next case.
        chmod(disk.path().c_str(), 0755);
        if (c.written) {
            EXPECT_EQ(ReadIniString(path, "Setting", "Language", "", 1000), c.language);
            EXPECT_EQ(ReadIniString(path, "Other", "key7", "", 1000), "some value");
        } else {
            EXPECT_EQ(error, ENOSPC);
            EXPECT_EQ(ReadFile(path), original);
        }
        EXPECT_EQ(disk.Listing(), "setting.ini ");  // no temporary file left behind
    }
}

}  // namespace
}  // namespace kelvora::platform
