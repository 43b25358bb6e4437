// Runs the built harvo-sim program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/raw_client.h"

extern char** environ;

namespace kelvora::simtest {
namespace {

// A child harvo-sim with its stdout and stderr on pipes.
class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        args.insert(args.begin(), HARVO_SIM_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, HARVO_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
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
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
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
    EXPECT_NE(std::string::npos, sim.Stdout().find("--serial"));
}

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
        ASSERT_EQ(ReadEnd::kOk, client.Read(5, &greeting));
        const Bytes id = client.Exchange(0x61);
        ASSERT_EQ(23u, id.size());
        EXPECT_EQ("HVTEST0000000042", std::string(id.begin() + 5, id.begin() + 21));
        const Bytes firmware = client.Exchange(0x63);
        ASSERT_EQ(19u, firmware.size());
        EXPECT_EQ("V2.01.07", std::string(firmware.begin() + 5, firmware.begin() + 13));
        EXPECT_EQ("00 06 01 01 05 15 00 1C", HexOf(client.Exchange(0x05, Bytes(7, 1))));
    }
    sim.Signal(SIGTERM);
    EXPECT_EQ(0, sim.Wait());
    const std::string err = sim.Stderr();
    EXPECT_NE(std::string::npos, err.find("request 0x61 payload []")) << err;
    EXPECT_NE(std::string::npos, err.find("request 0x05 payload [01 01 01 01 01 01 01]")) << err;
}

}  // namespace
}  // namespace kelvora::simtest
