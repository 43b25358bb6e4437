/*
 * Table tests for ParseCommandLine: each case gives the arguments and either the expected action,
 * demo flag, logger host and port, or a fragment that the one-line error must contain. A second
 * test checks that a bad value is quoted in the error and cut after 64 characters, counting
 * characters rather than bytes.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace kelvora {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, OptionsAndTheirErrors) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        bool demo;
        std::string host;
        int port;
        std::string errorMentions;
    };
    const Case cases[] = {
        {{}, Action::Run, false, "", 0, ""},
        {{"--demo"}, Action::Run, true, "", 0, ""},
        {{"--logger", "127.0.0.1"}, Action::Run, false, "127.0.0.1", 0, ""},
        {{"--logger", "10.0.0.7:1234"}, Action::Run, false, "10.0.0.7", 1234, ""},
        {{"--logger=127.0.0.1:65535"}, Action::Run, false, "127.0.0.1", 65535, ""},
        {{"--logger", "localhost:4000"}, Action::Run, false, "127.0.0.1", 4000, ""},
        {{"--help", "--bogus"}, Action::Help, false, "", 0, ""},
        {{"--version"}, Action::Version, false, "", 0, ""},
        {{"--logger"}, Action::Error, false, "", 0, "--logger"},
        {{"--logger", "256.1.1.1"}, Action::Error, false, "", 0, "'256.1.1.1'"},
        {{"--logger", "1.2.3"}, Action::Error, false, "", 0, "'1.2.3'"},
        {{"--logger", "1.2.3.4.5"}, Action::Error, false, "", 0, "'1.2.3.4.5'"},
        {{"--logger", "1.2.3.4:0"}, Action::Error, false, "", 0, "'1.2.3.4:0'"},
        {{"--logger", "1.2.3.4:65536"}, Action::Error, false, "", 0, "'1.2.3.4:65536'"},
        {{"--logger", "1.2.3.4:"}, Action::Error, false, "", 0, "'1.2.3.4:'"},
        {{"--logger", "1.2.3.4:12ab"}, Action::Error, false, "", 0, "'1.2.3.4:12ab'"},
        {{"--logger", "+1.2.3.4"}, Action::Error, false, "", 0, "'+1.2.3.4'"},
        {{"--logger", " 1.2.3.4"}, Action::Error, false, "", 0, "' 1.2.3.4'"},
        {{"--logger", "1..3.4"}, Action::Error, false, "", 0, "'1..3.4'"},
        {{"--logger", "logger.local"}, Action::Error, false, "", 0, "'logger.local'"},
        // What the connection itself would refuse, every 3 s, after a clean start.
        {{"--logger", "255.255.255.255"}, Action::Error, false, "", 0, "'255.255.255.255'"},
        {{"--logger", "0.0.0.0:1234"}, Action::Error, false, "", 0, "'0.0.0.0:1234'"},
        {{"--logger", "127.000.000.001"}, Action::Error, false, "", 0, "'127.000.000.001'"},
        {{"--logger", "10.0.0.07"}, Action::Error, false, "", 0, "'10.0.0.07'"},
        {{"--logger", "255.255.255.254:80"}, Action::Run, false, "255.255.255.254", 80, ""},
        {{"--logger", "1.2.3.4", "--logger", "5.6.7.8"}, Action::Error, false, "", 0, "twice"},
        {{"--demo", "--logger", "127.0.0.1"}, Action::Error, false, "", 0, "--demo"},
        {{"--frobnicate"}, Action::Error, false, "", 0, "'--frobnicate'"},
        {{"extra"}, Action::Error, false, "", 0, "'extra'"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // SCOPED_TRACE names the joined arguments, so a failing case shows which argument list it
        // came from.
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, c.action);
        // Error cases check only the message; demo, host and port are not compared for them.
        if (c.action == Action::Error) {
            EXPECT_NE(line.error.find(c.errorMentions), std::string::npos) << line.error;
            EXPECT_EQ(line.error.find('\n'), std::string::npos);  // one line
            continue;
        }
        EXPECT_EQ(line.demo, c.demo);
        EXPECT_EQ(line.loggerHost, c.host);
        EXPECT_EQ(line.loggerPort, c.port);
    }
}

TEST(CommandLineTest, ABadValueIsEchoedUpTo64Characters) {
    const std::string long100(100, 'x');
    // A value longer than 64 characters shows its first 64 between quotes followed by "...".
    const std::string first64 = "'" + long100.substr(0, 64) + "'...";
    // Cut by characters, never inside one: 70 three-byte characters show 64.
    std::string wide;
    // 70 characters of three bytes each make 210 bytes, and the error shows exactly 64 whole
    // characters of them.
    for (int k = 0; k < 70; ++k) wide += "中";
    std::string wide64;
    for (int k = 0; k < 64; ++k) wide64 += "中";
    const struct {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{"--logger", long100}, first64},
        {{"--logger=" + long100}, first64},
        {{"--" + long100}, "'--" + long100.substr(0, 62) + "'..."},
        {{"--logger", "1.2.3.4", "--logger", long100}, first64},
        {{"--logger", wide}, "'" + wide64 + "'..."},
        {{"--logger", long100.substr(0, 64)}, "'" + long100.substr(0, 64) + "' "},
    };
    // An unknown option is echoed with its leading "--", which counts toward the 64, so only 62 x
    // follow it; a value of exactly 64 characters ends with its closing quote and a space, without
    // "...".
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        ASSERT_EQ(line.action, Action::Error);
        EXPECT_NE(line.error.find(c.shown), std::string::npos) << line.error;
        // No run of 65 x appears anywhere in the error, so nothing past the cut is echoed.
        EXPECT_EQ(line.error.find(long100.substr(0, 65)), std::string::npos) << line.error;
    }
}

}  // namespace
}  // namespace kelvora
