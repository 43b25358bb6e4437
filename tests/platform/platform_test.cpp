/*
 * Checks small platform helpers: UTF-8 and UTF-16LE conversion, code point counting and prefixes,
 * locale conversion, an auto-reset event, strict dotted-quad IPv4 parsing, and the process path,
 * millisecond ticks and thread id.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/codepage.h"
#include "platform/event.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace kelvora::platform {
namespace {

TEST(Codepage, Utf16LeRoundTripKeepsEveryPlane) {
    std::string text = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // A é 中 😀
    std::string utf16 = Utf8ToUtf16Le(text);
    // The result is ten bytes, low byte first: two for each of the first three characters and a
    // four-byte surrogate pair for the last, which lies beyond the first plane.
    EXPECT_EQ(utf16, std::string("A\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(Utf16LeToUtf8(utf16), text);
    EXPECT_EQ(Utf8ToUtf16Le("\xFF"), std::string("\xFD\xFF", 2));  // invalid byte -> U+FFFD
}

TEST(Codepage, CodePointsNotBytesCountTowardsLimits) {
    std::string text = "中文ab";
    EXPECT_EQ(CodePointCount(text), 4u);
    EXPECT_EQ(CodePointPrefix(text, 1), "中");
    EXPECT_EQ(CodePointPrefix(text, 10), text);
}

TEST(Codepage, LocaleConversionPassesAsciiAndRefusesWhatItCannotHold) {
    // The test environment runs with a UTF-8 locale or the C locale.
    EXPECT_EQ(LocaleToUtf8("plain"), std::optional<std::string>("plain"));
    setlocale(LC_ALL, "C");
    EXPECT_FALSE(Utf8ToLocale("中").has_value());
    // Utf8ToLocale follows the process locale: under C it refuses the CJK character, and under
    // C.UTF-8 it passes the character through. Ending on C leaves a known locale for later tests.
    setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(Utf8ToLocale("中"), std::optional<std::string>("中"));
    setlocale(LC_ALL, "C");
}

TEST(AutoResetEvent, ASignalWakesOneWaitAndResets) {
    AutoResetEvent e;
    // A wait of 0 only polls, and -1 here blocks until the thread's Set. A successful Wait clears
    // the event, so the following Wait(10) times out.
    EXPECT_FALSE(e.Wait(10));
    e.Set();
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(10));
    std::thread t([&] { e.Set(); });
    EXPECT_TRUE(e.Wait(-1));
    t.join();
}

TEST(Ipv4Text, OnlyStrictDottedQuadsParse) {
    uint32_t a = 0;
    EXPECT_TRUE(ParseIpv4("127.0.0.1", &a));
    // The rejected forms are a bare number, a hex part, a shortened form, an octet above 255, five
    // parts, the empty string and a leading space.
    for (const char* bad : {"1", "0x7f.0.0.1", "127.1", "256.0.0.1", "1.2.3.4.5", "", " 1.2.3.4"})
        EXPECT_FALSE(ParseIpv4(bad, &a)) << bad;
}

TEST(Process, ProgramPathAndTicks) {
    EXPECT_NE(ProgramFilePath().find("platform_tests"), std::string::npos);
    uint64_t t0 = TickCount();
    SleepMs(20);
    // TickCount counts milliseconds, so a 20 ms sleep must move it forward by at least 20.
    EXPECT_GE(TickCount() - t0, 20u);
    EXPECT_GT(ThreadId(), 0);
}

}  // namespace
}  // namespace kelvora::platform
