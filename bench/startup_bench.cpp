// Start-up of the program next to a bare Qt window started the same way: each
// round runs this program twice as a child process on the offscreen platform,
// once as the program (the real start-up on a copy of build/bin's program
// files, logger 127.0.0.1:9, which refuses) and once as a window of one label;
// each child ends at its first idle, when the event loop is about to wait.
//
//   build/bench/startup_bench [--rounds N]
//
// Prints the medians of the whole process (spawn to exit, and its processor
// time), of the time from main() to the first idle and of the processor time
// used by then, and their ratios, the program over the bare one. On a busy
// machine the processor times are the figures to trust.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process.h"
#include "ui/main/Program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const Clock::time_point g_start = Clock::now();

double MsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Calls `done` once, when the event loop is first about to wait.
void AtFirstIdle(QObject* context, std::function<void()> done) {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    auto fired = std::make_shared<bool>(false);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context, [fired, done] {
        if (*fired) return;
        *fired = true;
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("%.3f %.3f\n", MsSince(g_start), cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6);
        std::fflush(stdout);
        done();
    });
}

int RunBare(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Kelvora"));
    label.show();
    AtFirstIdle(&label, [] { QApplication::quit(); });
    const int code = QApplication::exec();
    std::fflush(nullptr);
    std::quick_exit(code);  // as the program ends
}

int RunMain(const std::string& directory) {
    static char name[] = "kelvora", logger[] = "--logger", address[] = "127.0.0.1:9";
    char* argv[] = {name, logger, address, nullptr};
    kelvora::ProgramSeams seams;
    seams.programDirectory = directory;
    seams.instanceLockPath = directory + "/kelvora.lock";
    seams.shown = [](QWidget& window) { AtFirstIdle(&window, [&window] { static_cast<QDialog&>(window).done(0); }); };
    return kelvora::RunProgram(3, argv, seams);
}

struct Run {
    double processMs = 0;  // spawn to exit
    double cpuMs = 0;      // user and system time of the child, which load on the machine hardly moves
    double idleMs = 0;     // main() to the first idle, as the child measured it
    double idleCpuMs = 0;  // the processor time the child had used by then
};

// Runs this program with `args`; false when it fails or prints no time.
bool Spawn(const std::vector<std::string>& args, Run& run) {
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    const std::string self = kelvora::platform::ProgramFilePath();
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.processMs = MsSince(start);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return false;
    if (std::sscanf(text.c_str(), "%lf %lf", &run.idleMs, &run.idleCpuMs) != 2) return false;
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int RunRounds(int rounds) {
    const fs::path bin = fs::path(kelvora::platform::ProgramDirectory()) / ".." / "bin";
    char pattern[] = "/tmp/kelvora-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    for (const char* sub : {"Language", "Styles", "Template"}) {
        std::error_code ec;
        fs::copy(bin / sub, dir / sub, fs::copy_options::recursive, ec);
        if (ec && std::strcmp(sub, "Language") == 0) {
            std::fprintf(stderr, "startup_bench: no language files in %s\n", bin.c_str());
            return 1;
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<double> bareProcess, bareCpu, bareIdle, bareIdleCpu, mainProcess, mainCpu, mainIdle, mainIdleCpu;
    // Two rounds warm the caches (and write setting.ini once) before any is counted.
    for (int i = -2; i < rounds; ++i) {
        Run bare, program;
        if (!Spawn({"--child-bare"}, bare) || !Spawn({"--child-main", dir.string()}, program)) {
            std::fprintf(stderr, "startup_bench: a child failed\n");
            fs::remove_all(dir);
            return 1;
        }
        if (i < 0) continue;
        bareProcess.push_back(bare.processMs);
        bareCpu.push_back(bare.cpuMs);
        mainCpu.push_back(program.cpuMs);
        bareIdle.push_back(bare.idleMs);
        mainProcess.push_back(program.processMs);
        mainIdle.push_back(program.idleMs);
        bareIdleCpu.push_back(bare.idleCpuMs);
        mainIdleCpu.push_back(program.idleCpuMs);
    }
    fs::remove_all(dir);
    const double bp = Median(bareProcess), bi = Median(bareIdle), mp = Median(mainProcess), mi = Median(mainIdle);
    std::printf("%d rounds, medians in ms      bare window   program   ratio\n", rounds);
    std::printf("process, spawn to exit       %11.1f %9.1f %7.2f\n", bp, mp, mp / bp);
    const double bc = Median(bareCpu), mc = Median(mainCpu);
    std::printf("process, processor time      %11.1f %9.1f %7.2f\n", bc, mc, mc / bc);
    std::printf("main() to first idle         %11.1f %9.1f %7.2f\n", bi, mi, mi / bi);
    const double bic = Median(bareIdleCpu), mic = Median(mainIdleCpu);
    std::printf("processor time to first idle %11.1f %9.1f %7.2f\n", bic, mic, mic / bic);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child-bare") == 0) return RunBare(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child-main") == 0) return RunMain(argv[2]);
    int rounds = 20;
    if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0)
        rounds = std::max(1, std::atoi(argv[2]));
    else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
        return 2;
    }
    return RunRounds(rounds);
}
