// The zip writer of the Windows build, read back by three readers: libzip,
// Python's zipfile and a strict zlib reader of our own.
#include "health/zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "health/zip_read_back.h"
#include "link/text_format.h"
#include "support/temp_dir.h"

namespace kelvora::health {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Entries that try a writer: UTF-8 names, an empty file, text, a large
// compressible log and data that deflate cannot shrink (stored instead).
Entries TryingEntries() {
    // More than 6 MiB of similar lines, with counters so that no two are equal, give deflate
    // plenty to shrink.
    std::string large;
    for (int i = 0; large.size() < 6u * 1024 * 1024; ++i)
        large += FormatText("[01234-01235] 2026-12-13 10:00:%02d.000 : Send(00 2A 01 01 %02X) 与DataLogger %d\r\n",
                            i % 60, i % 256, i);
    // The fixed seed makes the noise the same on every run; random bytes do not shrink under
    // deflate, so the writer should store them.
    std::mt19937 random(7);
    std::string noise(300000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // The order matters: the tests take entries[1] as the large log and entries[4] as the noise.
    return {{"version.txt", "program: Kelvora V2.0.19\nplatform: Windows\n"},
            {"logs/kelvora.log.txt", large},
            {"logs/事件-中文.txt", "设置CT成功!\n"},
            {"empty.txt", ""},
            {"noise.bin", noise}};
}

std::map<std::string, std::string> ReadWithLibzip(const std::string& path) {
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!z) {
        ADD_FAILURE() << "libzip cannot open it: " << error;
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        // ZIP_FL_ENC_STRICT has libzip read a name as UTF-8 only when the entry's UTF-8 flag is
        // set, so an unflagged Chinese name would not match.
        zip_stat_index(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_STRICT, &st);
        std::string content(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        // A missing handle is reported and the entry skipped, so its name is absent and the later
        // count check fails.
        EXPECT_NE(f, nullptr) << st.name;
        if (!f) continue;
        EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size)) << st.name;
        zip_fclose(f);
        out[st.name] = content;
    }
    zip_close(z);
    return out;
}

bool HavePython() { return std::system("python3 -c pass >/dev/null 2>&1") == 0; }

// What Python's zipfile makes of the archive: testzip's verdict, then per
// entry "name size crc32 date_time".
std::string ReadWithPython(const std::string& path) {
    // The script comes inline with the path as its argument; PYTHONIOENCODING makes Chinese names
    // print as UTF-8. stderr is merged in, so a Python error shows in the compared output.
    const std::string command =
        "PYTHONIOENCODING=utf-8 python3 -c 'import sys, zipfile, zlib\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(\"bad\" if z.testzip() else \"ok\")\n"
        "for i in z.infolist():\n"
        "    d = z.read(i)\n"
        "    print(i.filename, len(d), \"%08x\" % zlib.crc32(d), \"%d-%d-%d %d:%d:%d\" % i.date_time)\n"
        "' '" +
        path + "' 2>&1";
    std::string out;
    // If the command cannot be started, the result is an empty string, which no expectation
    // matches.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

TEST(ZipWriter, NamesContentsAndALargeEntrySurviveEveryReader) {
    const Entries entries = TryingEntries();
    std::string problem;
    // BuildZip returns the archive's bytes, or nothing with problem set.
    const std::optional<std::string> zip = BuildZip(entries, ZipTime{2026, 12, 14, 9, 5, 7}, problem);
    ASSERT_TRUE(zip) << problem;
    // Deflated: the large log shrinks to a small part of itself.
    EXPECT_LT(zip->size(), entries[1].second.size() / 5);
    test::TempDir dir;
    const std::string path = dir.File("bundle.zip");
    test::WriteFile(path, *zip);

    // Our strict reader: headers agree, CRCs hold, names flagged UTF-8.
    const test::ZipRead read = test::ReadZipBytes(*zip);
    ASSERT_EQ(read.problem, "");
    ASSERT_EQ(read.entries.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].first);
        EXPECT_EQ(read.entries[i].name, entries[i].first);
        EXPECT_TRUE(read.entries[i].content == entries[i].second);
        // Bit 11 of the general purpose flags marks a name as UTF-8.
        EXPECT_TRUE(read.entries[i].flags & (1u << 11));
    }
    EXPECT_EQ(read.entries[1].method, 8u);  // deflated
    EXPECT_EQ(read.entries[4].method, 0u);  // noise: stored

    const auto libzip = ReadWithLibzip(path);
    ASSERT_EQ(libzip.size(), entries.size());
    for (const auto& [name, content] : entries) {
        ASSERT_EQ(libzip.count(name), 1u) << name;
        EXPECT_TRUE(libzip.at(name) == content) << name;
    }

    // The Python check is skipped only after our own reader and libzip have passed.
    if (!HavePython()) GTEST_SKIP() << "no python3 here: zipfile not tried";
    std::string expected = "ok\n";
    for (const auto& [name, content] : entries)
        expected += name + " " + std::to_string(content.size()) + " " +
                    FormatText("%08lx", crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size())) +
                    " 2026-12-14 9:5:6\n";  // two-second steps
    EXPECT_EQ(ReadWithPython(path), expected);
}

TEST(ZipWriter, DatesBeforeTheFormatsFirstDayAndRefusedNames) {
    // 1979 lies before the format's first day and becomes 1980-1-1 0:0:0, second 1 rounds down to
    // 0, and an even second stays exact.
    const struct {
        ZipTime time;
        const char* shown;
    } times[] = {
        {{1979, 12, 31, 23, 59, 59}, "1980-1-1 0:0:0"},
        {{1980, 1, 1, 0, 0, 1}, "1980-1-1 0:0:0"},
        {{2099, 2, 28, 23, 59, 58}, "2099-2-28 23:59:58"},
    };
    test::TempDir dir;
    for (const auto& t : times) {
        std::string problem;
        const auto zip = BuildZip({{"a.txt", "a"}}, t.time, problem);
        ASSERT_TRUE(zip) << problem;
        const std::string path = dir.File("t.zip");
        test::WriteFile(path, *zip);
        if (!HavePython()) GTEST_SKIP() << "no python3 here: zipfile not tried";
        const std::string out = ReadWithPython(path);
        // Each archive holds "a": size 1, the CRC-32 of "a", then the expected time.
        EXPECT_NE(out.find(std::string(" 1 ") + "e8b7be43 " + t.shown + "\n"), std::string::npos) << out;
    }

    // A name no reader could use is refused; nothing comes out.
    for (const std::string& name : {std::string(), std::string(70000, 'n')}) {
        // After an empty name, or one too long for the 16-bit name length field, the writer stays
        // failed: later adds and Finish fail, and Problem gives a reason.
        ZipWriter writer;
        EXPECT_TRUE(writer.Add("fine.txt", "x"));
        EXPECT_FALSE(writer.Add(name, "x"));
        EXPECT_FALSE(writer.Add("after.txt", "x"));
        EXPECT_FALSE(writer.Finish());
        EXPECT_NE(writer.Problem(), "");
    }
}

}  // namespace
}  // namespace kelvora::health
