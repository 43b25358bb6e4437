// The support bundle: what it holds, in which encoding, without the APN
// password, and how it is written to the chosen path.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "health/SupportBundle.h"
#include "link/text_format.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace kelvora::health {
namespace {

using test::ReadFile;
using test::WriteFile;

// The one password planted in the settings, in the snapshot and in the rotated log's frame, and
// listed as the secret; every bundled entry is searched for it.
constexpr const char* kPassword = "pv#2023!";

// The zip's entries, name to content, in stored order.
std::vector<std::pair<std::string, std::string>> ReadZip(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open. An archive whose
    // directory and headers disagree fails here, is reported with libzip's error code, and gives
    // an empty list.
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        ADD_FAILURE() << "not a zip: " << path << " (" << error << ")";
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // The buffer is sized from the entry's stat size and the read below must fill it exactly,
        // so a short entry fails rather than passing with trailing zero bytes.
        std::string content(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(f);
        // Entries keep the archive's stored order, which the first test compares against an exact
        // list of names.
        out.emplace_back(st.name, content);
    }
    zip_close(z);
    return out;
}

// Strict UTF-8: no stray continuation bytes, overlong forms or surrogates.
bool ValidUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four. Anything else, such as a lone continuation byte or 0xF8 and up,
        // gives 0 and fails. For example 0xE4 >> 4 is 14, so 0xE4 opens a three-byte form.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        // A lead byte keeps its payload bits under the mask 0x7F >> len. For len 3 that is 0x0F,
        // the four low bits of 1110xxxx.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // least[len] is the smallest code point that needs len bytes, so anything below it was
        // encoded overlong. C0 80, for example, decodes to 0 with len 2 and is refused.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// A diagnostic log is modelled as UTF-16LE text behind the byte-order mark FF FE; the bundle is
// expected to turn it into UTF-8 without the mark.
std::string Utf16Log(const std::string& utf8Lines) { return "\xFF\xFE" + platform::Utf8ToUtf16Le(utf8Lines); }

// Names in the directory other than . and .., in readdir order; a directory that cannot be opened
// gives an empty list.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The fixture has program/ with a log, one rotated log, a settings file and an unrelated user
// file, and an empty out/ for bundles. contents is filled to yield every entry except the
// communication test.
class SupportBundle : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp stops if either directory cannot be made, so no test runs against a missing
        // layout.
        ASSERT_EQ(mkdir(dir.File("program").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.File("out").c_str(), 0700), 0);
        log = dir.File("program/kelvora.log");
        // A rotated log holds the answer of the APN query as a hex dump.
        logBytes = Utf16Log("[01234-01235] 2026-12-13 10:00:00.000 : 与DataLogger的连接已断开(127.0.0.1:1234)\r\n");
        // In this dump, an AA 55 marker and the length byte 08 are followed by eight bytes; the
        // first test expects exactly those eight replaced by ********.
        rotatedBytes = Utf16Log(std::string("[01234-01235] 2026-12-13 09:00:00.000 : APN answer 01 01 0F AA 55 ") +
                                "05 63 6D 6E 65 74 AA 55 00 AA 55 08 70 76 23 32 30 32 33 21 00 00\r\n");
        WriteFile(log, logBytes);
        WriteFile(log + ".1", rotatedBytes);
        WriteFile(dir.File("program/setting.ini"), "[Setting]\r\nLanguage=Chinese\r\nApnPassword=pv#2023!\r\n");
        // Other files of the user beside them stay out of the bundle.
        WriteFile(dir.File("program/plant-notes.txt"), "do not send");

        // DiagnosticLogFiles is expected to give the log and its .1, as FollowsNoLinks checks, so
        // plant-notes.txt is never named to the bundle.
        contents.diagLogFiles = DiagnosticLogFiles(log);
        contents.settingsFile = dir.File("program/setting.ini");
        contents.programVersion = "Kelvora V2.0.19";
        contents.platform = SystemDescription();
        contents.counters.requestsSent = 42;
        // Answers are counted per LinkOutcome value; only the refused count is set, and
        // link-counters.txt must print it as "answers refused: 3".
        contents.counters.answers[static_cast<size_t>(LinkOutcome::kRefused)] = 3;
        contents.englishEvents = {{"10:00:01", "DataLogger connection lost (127.0.0.1:1234), reconnecting..."}};
        contents.chineseEvents = {{"10:00:01", "与DataLogger的连接已断开(127.0.0.1:1234)，正在重新连接......"}};
        contents.snapshotJson = R"({"gprs":{"apn":"cmnet","apnPassword":"pv#2023!","note":"pw"}})";
        contents.secrets = {kPassword};
    }

    test::TempDir dir;
    std::string log, logBytes, rotatedBytes;
    BundleContents contents;
};

// The bundle holds both logs under logs/ with .txt appended, then the settings, version, counters,
// both event lists and the snapshot, in that order.
TEST_F(SupportBundle, HoldsItsFilesInUtf8AndNoPassword) {
    const std::string zip = dir.File("out/support.zip");
    // WriteSupportBundle returns an empty string on success and a reason otherwise.
    ASSERT_EQ(WriteSupportBundle(zip, contents), "");
    const auto entries = ReadZip(zip);

    std::vector<std::string> names;
    for (const auto& [name, content] : entries) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"logs/kelvora.log.txt", "logs/kelvora.log.1.txt", "setting.ini",
                                               "version.txt", "link-counters.txt", "events-english.txt",
                                               "events-chinese.txt", "snapshot.json"}));
    std::map<std::string, std::string> files(entries.begin(), entries.end());
    // Every entry must be valid UTF-8, with no password as text, no copy of the rotated log's hex
    // dump of it, and nothing of the unrelated user file.
    for (const auto& [name, content] : entries) {
        EXPECT_TRUE(ValidUtf8(content)) << name;
        EXPECT_EQ(content.find(kPassword), std::string::npos) << name;
        EXPECT_EQ(content.find("70 76 23 32 30 32 33 21"), std::string::npos) << name;
        EXPECT_EQ(content.find("do not send"), std::string::npos) << name;
    }
    // The UTF-16 log arrives as UTF-8 without its byte-order mark, CRLF endings kept.
    EXPECT_EQ(files["logs/kelvora.log.txt"],
              "[01234-01235] 2026-12-13 10:00:00.000 : 与DataLogger的连接已断开(127.0.0.1:1234)\r\n");
    // Only the bytes after the length 08 become eight asterisks; the markers, the other fields and
    // the trailing 00 00 stay.
    EXPECT_NE(files["logs/kelvora.log.1.txt"].find("AA 55 05 63 6D 6E 65 74 AA 55 00 AA 55 08 ******** 00 00"),
              std::string::npos)
        << files["logs/kelvora.log.1.txt"];
    // The settings keep their CRLF lines; only the password key's value is masked.
    EXPECT_EQ(files["setting.ini"], "[Setting]\r\nLanguage=Chinese\r\nApnPassword=********\r\n");
    // The platform text after "platform: " comes from SystemDescription and is not pinned.
    EXPECT_NE(files["version.txt"].find("program: Kelvora V2.0.19\nplatform: "), std::string::npos);
    EXPECT_NE(files["link-counters.txt"].find("requests sent: 42\n"), std::string::npos);
    EXPECT_NE(files["link-counters.txt"].find("answers refused: 3\n"), std::string::npos);
    // Each event is written as its time, two spaces and its text, then a newline; this checks the
    // Chinese list.
    EXPECT_EQ(files["events-chinese.txt"], "10:00:01  与DataLogger的连接已断开(127.0.0.1:1234)，正在重新连接......\n");
    // snapshot.json is re-serialized with a space after each colon, so values are sought in that
    // form; the apn value stays.
    EXPECT_NE(files["snapshot.json"].find(R"("apnPassword": "********")"), std::string::npos);
    EXPECT_NE(files["snapshot.json"].find(R"("apn": "cmnet")"), std::string::npos);

    // The originals stay as they were.
    EXPECT_EQ(ReadFile(log), logBytes);
    EXPECT_EQ(ReadFile(log + ".1"), rotatedBytes);
    // Only the bundle was made in the directory: no temporary file is left.
    EXPECT_EQ(FilesIn(dir.File("out")), std::vector<std::string>{"support.zip"});
    struct stat st {};
    ASSERT_EQ(stat(zip.c_str(), &st), 0);
    // The bundle's permission bits are exactly 0600: owner read and write only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// With no snapshot there is no snapshot.json, and a communication test result adds
// communication-test.txt. A settings file that cannot be read is left out and named in
// version.txt, and the bundle still succeeds.
TEST_F(SupportBundle, OptionalPartsAndUnreadableFiles) {
    contents.snapshotJson.reset();
    CommTestResult test;
    // 20 requested and done, 19 ok and 1 timed out: 1 lost of 20 is 5.0 %, the figure expected in
    // communication-test.txt.
    test.requested = test.done = 20;
    test.outcomes[static_cast<size_t>(LinkOutcome::kOk)] = 19;
    test.outcomes[static_cast<size_t>(LinkOutcome::kTimedOut)] = 1;
    contents.communicationTest = test;
    contents.settingsFile = dir.File("program/missing.ini");
    const std::string zip = dir.File("out/b.zip");
    ASSERT_EQ(WriteSupportBundle(zip, contents), "");
    std::map<std::string, std::string> files;
    for (auto& [name, content] : ReadZip(zip)) files[name] = content;
    EXPECT_EQ(files.count("snapshot.json"), 0u);
    EXPECT_EQ(files.count("setting.ini"), 0u);
    EXPECT_NE(files["version.txt"].find("not readable, left out: " + contents.settingsFile), std::string::npos);
    EXPECT_NE(files["communication-test.txt"].find("lost: 1 (5.0 %)"), std::string::npos);
}

TEST_F(SupportBundle, FollowsNoLinks) {
    // A link planted among the rotated logs is no log of ours.
    WriteFile(dir.File("elsewhere.txt"), "private");
    // log.2 is a symbolic link to a file outside program/, named like a rotated log.
    ASSERT_EQ(symlink(dir.File("elsewhere.txt").c_str(), (log + ".2").c_str()), 0);
    // The link is skipped when rotated logs are found, leaving the log and .1.
    EXPECT_EQ(DiagnosticLogFiles(log), (std::vector<std::string>{log, log + ".1"}));
    // Named explicitly, it must still be skipped and reported in version.txt as left out.
    contents.diagLogFiles.push_back(log + ".2");  // even when named
    // A link at the chosen path is replaced, not written through.
    const std::string zip = dir.File("out/linked.zip");
    // A link to the same outside file is planted where the bundle is to be written.
    ASSERT_EQ(symlink(dir.File("elsewhere.txt").c_str(), zip.c_str()), 0);
    ASSERT_EQ(WriteSupportBundle(zip, contents), "");
    // The link's target keeps its content, so the bundle was not written through it.
    EXPECT_EQ(ReadFile(dir.File("elsewhere.txt")), "private");
    struct stat st {};
    // lstat looks at the path itself, not its target: after writing it must be a regular file, the
    // link gone.
    ASSERT_EQ(lstat(zip.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    for (const auto& [name, content] : ReadZip(zip)) {
        EXPECT_EQ(content.find("private"), std::string::npos) << name;
        if (name == "version.txt") {
            EXPECT_NE(content.find("left out: " + log + ".2"), std::string::npos);
        }
    }
}

// Each call fails with a non-empty reason: the path is a directory, its directory does not exist,
// or the path is empty.
TEST_F(SupportBundle, FailsWithAReasonAndLeavesNothing) {
    EXPECT_NE(WriteSupportBundle(dir.File("out"), contents), "");  // a directory
    EXPECT_NE(WriteSupportBundle(dir.File("no-such-dir/b.zip"), contents), "");
    EXPECT_NE(WriteSupportBundle("", contents), "");
    // None of the failures leaves a file, partial or temporary, in out/.
    EXPECT_TRUE(FilesIn(dir.File("out")).empty());
}

// A secret is masked only as the bytes after AA 55 and a matching length byte, in upper or lower
// case hex, spaced or not. The plain text abc and a bare 61 62 63 stay, and an empty secret in the
// list changes nothing.
TEST(BundleMasking, PasswordsWhereTheyStandAsThePassword) {
    const std::vector<std::string> secrets = {"abc", ""};
    // In the APN frame's hex dumps, in every form; the same characters elsewhere stay.
    EXPECT_EQ(MaskSecrets("x abc y 61 62 63 z AA 55 03 61 62 63 00 aa5503616263 aa 55 03 61 62 63", secrets),
              "x abc y 61 62 63 z AA 55 03 ******** 00 aa5503******** aa 55 03 ********");
    // Length 04 does not match the three-byte secret, so the bytes stay.
    EXPECT_EQ(MaskSecrets("AA 55 04 61 62 63 64", secrets), "AA 55 04 61 62 63 64");  // another length: another text
    EXPECT_EQ(MaskSecrets("nothing", {}), "nothing");
    // Keys spelled pwd or password in any case lose their whole value, the space after = included.
    // The ; comment line stays, and an empty value is masked too.
    EXPECT_EQ(MaskPasswordKeys("[A]\nUser=u\npwd = x\n; Password=comment\nPASSWORD="),
              "[A]\nUser=u\npwd =********\n; Password=comment\nPASSWORD=********");
    // "Password" is masked inside an array's object while "passwordSet", a boolean, stays; output
    // is pretty-printed with two-space indents and a trailing newline.
    EXPECT_EQ(MaskJsonPasswords(R"({"a":[{"Password":"x","n":1}],"passwordSet":true})"),
              "{\n  \"a\": [\n    {\n      \"Password\": \"********\",\n      \"n\": 1\n    }\n  ],\n"
              "  \"passwordSet\": true\n}\n");
    // Text that does not parse as JSON comes back unchanged.
    EXPECT_EQ(MaskJsonPasswords("{not json"), "{not json");
}

// Short passwords such as "1" and "1234" also appear as the port, the serial number and JSON
// numbers, so masking them as text would corrupt the files.
TEST_F(SupportBundle, ShortPasswordsNeitherBreakTheFilesNorShowThemselves) {
    for (const std::string password : {"1", "1234"}) {
        std::string hex;
        // Each byte becomes " %02X": "1234" gives " 31 32 33 34".
        for (char c : password) hex += FormatText(" %02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        // The frame has an AA 55 05 field of five bytes, an empty AA 55 00 field, then AA 55, the
        // password's length and its bytes, then 12 34. For "1" the length byte is 01 and only one
        // byte gets masked.
        const std::string frame = "00 2A 01 01 35 AA 55 05 63 6D 6E 65 74 AA 55 00 AA 55 " +
                                  FormatText("%02X", static_cast<unsigned>(password.size())) + hex + " 12 34";
        WriteFile(log, Utf16Log("[01234-01235] 2026-12-13 10:00:00.000 : Send(" + frame +
                                ") to 127.0.0.1:1234 Harvo_ID(2406HV0000001234)\r\n"));
        WriteFile(dir.File("program/setting.ini"), "[Setting]\r\nPort=1234\r\nApnPassword=" + password + "\r\n");
        contents.diagLogFiles = {log};
        // The snapshot holds 1234 as port, inside the serial number and in an array, plus 1 as a
        // number, so it stays valid and equal only if masking follows keys.
        const std::string snapshot = R"({"format":1,"logger":{"serial_number":"2406HV0000001234","port":1234},)"
                                     R"("groups":{"comm_timeout":{"seconds":1.5,"count":[1,11,1234]}},)"
                                     R"("apnPassword":")" +
                                     password + R"("})";
        contents.snapshotJson = snapshot;
        contents.secrets = {password};
        const std::string zip = dir.File("out/short.zip");
        ASSERT_EQ(WriteSupportBundle(zip, contents), "") << password;
        std::map<std::string, std::string> files;
        for (auto& [name, content] : ReadZip(zip)) files[name] = content;

        // snapshot.json is JSON still, the same but for the password.
        const auto bundled = nlohmann::ordered_json::parse(files["snapshot.json"], nullptr, false);
        ASSERT_FALSE(bundled.is_discarded()) << password << ": " << files["snapshot.json"];
        auto expected = nlohmann::ordered_json::parse(snapshot);
        expected["apnPassword"] = kMask;
        // ordered_json compares keys in their order too, so the bundled snapshot must keep the
        // original's key order.
        EXPECT_EQ(bundled, expected) << password;
        // The log keeps the serial number and the port; only the frame's password went.
        EXPECT_EQ(files["logs/kelvora.log.txt"],
                  "[01234-01235] 2026-12-13 10:00:00.000 : Send(00 2A 01 01 35 AA 55 05 63 6D 6E 65 74 AA 55 00 "
                  "AA 55 " +
                      FormatText("%02X", static_cast<unsigned>(password.size())) +
                      " ******** 12 34) to 127.0.0.1:1234 Harvo_ID(2406HV0000001234)\r\n")
            << password;
        EXPECT_EQ(files["setting.ini"], "[Setting]\r\nPort=1234\r\nApnPassword=********\r\n") << password;
        // The other entries are written as before, whatever the password.
        EXPECT_NE(files["link-counters.txt"].find("requests sent: 42\n"), std::string::npos) << password;
    }
}

TEST(BundleText, DiagnosticLogWithOddBytesStaysValidUtf8) {
    // A lone surrogate and a cut last unit (a line being written) still read.
    const std::string bytes = std::string("\xFF\xFE", 2) + std::string(
                                                               "A\0\x00\xD8"
                                                               "B\0C",
                                                               7);
    // The bytes after the mark are "A", a lone high surrogate D800, "B" and one byte "C", half a
    // unit. The surrogate becomes U+FFFD (EF BF BD) and the cut byte is dropped.
    const std::string text = DiagnosticLogToUtf8(bytes);
    EXPECT_TRUE(ValidUtf8(text));
    EXPECT_EQ(text,
              "A\xEF\xBF\xBD"
              "B");
}

}  // namespace
}  // namespace kelvora::health
