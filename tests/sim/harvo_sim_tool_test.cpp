// Runs the built harvo-sim program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "sim/raw_client.h"

// The process environment, handed to posix_spawn so the child gets the same variables.
extern char** environ;

namespace kelvora::simtest {
namespace {

// A child harvo-sim with its stdout and stderr on pipes.
class SimProcess {
public:
    // Both pipes are close-on-exec, so the child keeps only the dup2 copies on fds 1 and 2. If a
    // pipe cannot be made, pid_ stays -1 and started() is false.
    explicit SimProcess(std::vector<std::string> args) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        // The program path goes first as argv[0]. argv points into args, which lives until
        // posix_spawn returns.
        args.insert(args.begin(), HARVO_SIM_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // On failure pid_ is set back to -1, so started() is false.
        if (posix_spawn(&pid_, HARVO_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    // A child not yet waited for is killed and reaped, so a failed test leaves no process running.
    ~SimProcess() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }
    bool started() const { return pid_ > 0; }
    void Signal(int sig) { ::kill(pid_, sig); }
    // The exit code, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // One line of stdout (without the newline), waiting up to 10 s.
    std::string ReadLine() {
        std::string line;
        char c;
        while (true) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0 || ::read(out_, &c, 1) != 1 || c == '\n') return line;
            line.push_back(c);
        }
    }
    // Reads to end of file, which comes only once the child has closed its end. Tests call it
    // after Wait.
    static std::string ReadAll(int fd) {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
        return text;
    }
    std::string Stdout() { return ReadAll(out_); }
    std::string Stderr() { return ReadAll(err_); }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int out_ = -1;
    int err_ = -1;
};

TEST(HarvoSimTool, BadArgumentsGiveOneLineAndExitCodeTwo) {
    // Each case must exit 2 with exactly one stderr line starting "harvo-sim: " and nothing on
    // stdout. Fault codes are rejected above a byte (256, 0x100). refuse@9 and close@0x09 show
    // that 9 and 0x09 name the same code, which cannot carry two faults.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--port", "12ab"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port"},
        {"--version", "256"},
        {"--serial", "HV123456789012345"},
        {"--firmware", "V1.00.20-long-text"},
        {"--inverters", "121"},
        {"--unsupported", "maybe"},
        {"--restart-delay", "600001"},
        {"--restart-delay", "-5"},
        {"--fault", "refuse"},
        {"--fault", "bogus@9"},
        {"--fault", "refuse:3@9"},
        {"--fault", "delay@9"},
        {"--fault", "delay:0@9"},
        {"--fault", "refuse@256"},
        {"--fault", "refuse@0x100"},
        {"--fault", "refuse@9,close@0x09"},
        {"--fault", "refuse@9,"},
        {"--fault", "oversized:2056@9"},
        {"--fault", "stale-first:0G@9"},
        {"--fault", "stale-first:123@9"},
        {"--fault-window", "1:2"},  // no fault to hold
        {"--fault", "refuse@9", "--fault-window", "5:2"},
        {"--fault", "refuse@9", "--fault-window", "1s:5"},
        {"--fault", "refuse@9", "--fault-window", "5"},
        {"--values", "frosty"},
        {"--values", "below-zero,"},
        {"--values"},
    };
    for (const auto& args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        // Puts the arguments into any failure message, so the failing case can be told apart.
        SCOPED_TRACE(joined);
        SimProcess sim(args);
        ASSERT_TRUE(sim.started());
        EXPECT_EQ(2, sim.Wait());
        const std::string err = sim.Stderr();
        EXPECT_EQ(0u, err.rfind("harvo-sim: ", 0)) << err;
        EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
        EXPECT_EQ("", sim.Stdout());
    }
}

TEST(HarvoSimTool, HelpPrintsUsage) {
    SimProcess sim({"--help"});
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(0, sim.Wait());
    const std::string help = sim.Stdout();
    // Entries that begin with a newline and six spaces check that each fault and value name starts
    // its own indented line in the usage text.
    for (const char* word : {"--serial", "--greeting", "--live", "--fault LIST", "--fault-window START:END",
                             "\n      refuse ", "\n      bad-checksum ", "\n      delay:MS ", "\n      no-answer ",
                             "\n      close ", "\n      reset ", "\n      oversized[:LEN] ", "\n      truncated[:N] ",
                             "\n      stale-first[:HEX] ", "\n      close-after-reply ", "--values LIST",
                             "\n      nak-tail ", "\n      below-zero ", "\n      unlisted-precision "})
        EXPECT_NE(std::string::npos, help.find(word)) << word;
}

// The port a freshly started harvo-sim prints; 0 when it printed none.
uint16_t ListeningPort(SimProcess& sim) {
    const std::string line = sim.ReadLine();
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) return 0;
    return static_cast<uint16_t>(std::stol(line.substr(prefix.size())));
}

// Version 0's answer to the version poll, and the firmware query's code.
const char kVersionAnswer[] = "00 06 01 01 09 00 00 0B";
constexpr uint8_t kFirmware = 0x12;

// Each fault gets its own simulator on a system-chosen port and must still exit 0 on SIGTERM after
// its check.
TEST(HarvoSimTool, EachFaultOnTheCommandLinePlaysOut) {
    const struct {
        const char* fault;
        std::function<void(RawClient&)> check;
    } cases[] = {
        {"refuse@9", [](RawClient& c) { EXPECT_EQ("00 06 01 01 09 15 00 20", HexOf(c.Exchange(0x09))); }},
        {"refuse@any", [](RawClient& c) { EXPECT_EQ("00 06 01 01 12 15 00 29", HexOf(c.Exchange(kFirmware))); }},
        {"bad-checksum@0x09",
         [](RawClient& c) {
             const Bytes answer = c.Exchange(0x09);
             EXPECT_EQ(8u, answer.size());
             EXPECT_FALSE(ChecksumValid(answer)) << HexOf(answer);
         }},
        {"delay:300@9",
         [](RawClient& c) {
             const auto start = std::chrono::steady_clock::now();
             EXPECT_EQ(kVersionAnswer, HexOf(c.Exchange(0x09)));
             EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
         }},
        {"no-answer@9",
         [](RawClient& c) {
             // No answer comes for 0x09, so the first frame read is the answer to the firmware
             // query, recognized by its code at byte 4.
             ASSERT_TRUE(c.Send(Request(0x09)));
             const Bytes next = c.Exchange(kFirmware);  // the first answer to arrive is the next request's
             ASSERT_GE(next.size(), 5u);
             EXPECT_EQ(kFirmware, next[4]);
         }},
        {"close@9",
         [](RawClient& c) {
             ASSERT_TRUE(c.Send(Request(0x09)));
             Bytes none;
             EXPECT_EQ(ReadEnd::kClosed, c.Read(1, &none));
         }},
        {"reset@9",
         [](RawClient& c) {
             ASSERT_TRUE(c.Send(Request(0x09)));
             Bytes none;
             EXPECT_EQ(ReadEnd::kReset, c.Read(1, &none));
         }},
        {"oversized:3000@9",
         [](RawClient& c) {
             ASSERT_TRUE(c.Send(Request(0x09)));
             Bytes head;
             // 3000 is 0x0BB8, and the answer's first two bytes carry that length.
             ASSERT_EQ(ReadEnd::kOk, c.Read(2, &head));
             EXPECT_EQ("0B B8", HexOf(head));
         }},
        {"truncated:4@9",
         [](RawClient& c) {
             // Both requests go out before anything is read, so the truncated answer is followed
             // directly by the next whole frame.
             ASSERT_TRUE(c.Send(Request(0x09)));
             ASSERT_TRUE(c.Send(Request(kFirmware)));
             // Four bytes of the version answer, then the firmware answer whole.
             Bytes part, firmware;
             ASSERT_EQ(ReadEnd::kOk, c.Read(4, &part));
             EXPECT_EQ("00 06 01 01", HexOf(part));
             ASSERT_EQ(ReadEnd::kOk, c.ReadFrame(&firmware));
             ASSERT_GE(firmware.size(), 5u);
             EXPECT_EQ(kFirmware, firmware[4]);
             EXPECT_TRUE(ChecksumValid(firmware)) << HexOf(firmware);
         }},
        {"stale-first:0006010109060011@9",
         [](RawClient& c) {
             // The stale frame given on the command line arrives first, then the real version
             // answer.
             ASSERT_TRUE(c.Send(Request(0x09)));
             Bytes stale, answer;
             ASSERT_EQ(ReadEnd::kOk, c.ReadFrame(&stale));
             ASSERT_EQ(ReadEnd::kOk, c.ReadFrame(&answer));
             EXPECT_EQ("00 06 01 01 09 06 00 11", HexOf(stale));
             EXPECT_EQ(kVersionAnswer, HexOf(answer));
         }},
        {"close-after-reply@9",
         [](RawClient& c) {
             EXPECT_EQ(kVersionAnswer, HexOf(c.Exchange(0x09)));
             Bytes none;
             EXPECT_EQ(ReadEnd::kClosed, c.Read(1, &none));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess sim({"--port", "0", "--fault", c.fault});
        ASSERT_TRUE(sim.started());
        const uint16_t port = ListeningPort(sim);
        ASSERT_NE(0, port);
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        c.check(client);
        sim.Signal(SIGTERM);
        EXPECT_EQ(0, sim.Wait());
    }
}

// The window 1:3 covers requests #1 and #2 only: the end is excluded, and #0 comes before the
// start. The code 18 is 0x12, the firmware code.
TEST(HarvoSimTool, FaultWindowCountsRequestsFromZero) {
    SimProcess sim({"--port", "0", "--fault", "refuse@9,bad-checksum@18", "--fault-window", "1:3"});
    ASSERT_TRUE(sim.started());
    const uint16_t port = ListeningPort(sim);
    ASSERT_NE(0, port);
    {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(kVersionAnswer, HexOf(client.Exchange(0x09)));             // #0: before the window
        EXPECT_EQ("00 06 01 01 09 15 00 20", HexOf(client.Exchange(0x09)));  // #1
        EXPECT_FALSE(ChecksumValid(client.Exchange(kFirmware)));             // #2
        EXPECT_EQ(kVersionAnswer, HexOf(client.Exchange(0x09)));             // #3: after it
        EXPECT_TRUE(ChecksumValid(client.Exchange(kFirmware)));              // #4
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(0, sim.Wait());
    // stderr logs every request by its number from zero, with the fault applied, if any, at the
    // end of the line.
    const std::string err = sim.Stderr();
    for (const char* line : {"#0 request 0x09 payload []\n", "#1 request 0x09 payload [] fault refuse\n",
                             "#2 request 0x12 payload [] fault bad-checksum\n", "#3 request 0x09 payload []\n"})
        EXPECT_NE(std::string::npos, err.find(line)) << line << err;
}

// 0s:3600s covers the whole test, so the refusal shows. 3600s: opens only after an hour, so the
// plain version answer comes back.
TEST(HarvoSimTool, FaultWindowInSecondsFromTheStart) {
    const struct {
        const char* window;
        const char* answer;
    } cases[] = {
        {"0s:3600s", "00 06 01 01 09 15 00 20"},
        {"3600s:", kVersionAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        SimProcess sim({"--port", "0", "--fault", "refuse@9", "--fault-window", c.window});
        ASSERT_TRUE(sim.started());
        const uint16_t port = ListeningPort(sim);
        ASSERT_NE(0, port);
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        EXPECT_EQ(c.answer, HexOf(client.Exchange(0x09)));
        sim.Signal(SIGTERM);
        EXPECT_EQ(0, sim.Wait());
    }
}

// Each --values case reaches the answers, applied after the inverters.
TEST(HarvoSimTool, ValuesPutTheirReadingsIntoTheAnswers) {
    SimProcess sim({"--port", "0", "--inverters", "2", "--values", "nak-tail,below-zero,unlisted-precision"});
    ASSERT_TRUE(sim.started());
    const uint16_t port = ListeningPort(sim);
    ASSERT_NE(port, 0);
    {
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        // The answers for these requests are compared in full with the bytes expected for the
        // chosen inverters and values.
        const Bytes environment = client.Exchange(0x49, {0x03});
        EXPECT_EQ("00 12 01 01 49 03 00 34 FF FF FF CE FF 85 21 98 30 15 06 CF", HexOf(environment));
        const Bytes wait = client.Exchange(0xB3, {0x02, 0xA2, 0x3A, 0x00, 0x01});
        EXPECT_EQ("00 0C 01 01 B3 02 A2 3A 00 01 00 15 01 A9", HexOf(wait));
        const Bytes table = client.Exchange(0xBB, {0x02});
        // The table answer's length is checked before slices are taken from it, so an answer that
        // is too short fails here instead of reading out of range.
        ASSERT_EQ(table.size(), 2u + 3 + 1 + 44 + 88 + 2);
        EXPECT_EQ("00 00 00 05", HexOf(Bytes(table.begin() + 6 + 44 + 12, table.begin() + 6 + 44 + 16)));
        EXPECT_EQ("00 00 01 15", HexOf(Bytes(table.end() - 6, table.end() - 2)));
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(0, sim.Wait());
}

// The simulator is started with a version, serial, firmware text and a greeting length, all
// checked below through raw requests.
TEST(HarvoSimTool, ServesUntilTerminatedAndLogsRequests) {
    SimProcess sim(
        {"--port", "0", "--version", "1", "--serial", "HVTEST0000000042", "--firmware", "V2.01.07", "--greeting", "5"});
    ASSERT_TRUE(sim.started());
    const std::string line = sim.ReadLine();
    const std::string prefix = "listening on 127.0.0.1:";
    ASSERT_EQ(0u, line.rfind(prefix, 0)) << line;
    const long port = std::stol(line.substr(prefix.size()));
    ASSERT_GT(port, 0);
    {
        RawClient client(static_cast<uint16_t>(port));
        ASSERT_TRUE(client.connected());
        Bytes greeting;
        // The five greeting bytes must be read first so they do not mix with the first answer.
        ASSERT_EQ(ReadEnd::kOk, client.Read(5, &greeting));
        const Bytes id = client.Exchange(0x61);
        ASSERT_EQ(23u, id.size());
        // The 16-character serial sits at bytes 5 to 20 of the 23-byte identity answer.
        EXPECT_EQ("HVTEST0000000042", std::string(id.begin() + 5, id.begin() + 21));
        const Bytes firmware = client.Exchange(0x63);
        ASSERT_EQ(19u, firmware.size());
        // The firmware text sits at bytes 5 to 12 of the 19-byte answer.
        EXPECT_EQ("V2.01.07", std::string(firmware.begin() + 5, firmware.begin() + 13));
        EXPECT_EQ("00 06 01 01 05 15 00 1C", HexOf(client.Exchange(0x05, Bytes(7, 1))));
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(0, sim.Wait());
    const std::string err = sim.Stderr();
    EXPECT_NE(std::string::npos, err.find("request 0x61 payload []")) << err;
    // Payload bytes are logged in uppercase hex inside brackets.
    EXPECT_NE(std::string::npos, err.find("request 0x05 payload [01 01 01 01 01 01 01]")) << err;
}

}  // namespace
}  // namespace kelvora::simtest
