// The idle cost of the live monitor: the program (`kelvora --demo`, on the
// offscreen platform, its simulated logger in the same process) sits idle on
// its first page, then on the monitor polling at the default period, each in
// a child process of its own; after a warm-up each child measures its
// processor time over the same span of wall-clock time.
//
//   build/bench/monitor_idle_bench [--seconds N]   (default 60; not in CI: it takes two minutes)
//
// Prints both figures as a percentage of one core. The simulated logger's
// answers are counted as well, which a real logger would take off this machine.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "pages/main/PageCatalogue.h"
#include "pages/monitor/MonitorPage.h"
#include "platform/process.h"
#include "ui/main/MainWindow.h"
#include "ui/main/Program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpMs = 5000;

double CpuMs() {
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return cpu.tv_sec * 1e3 + cpu.tv_nsec / 1e6;
}

double WallMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The program on its own copy of the program files; with `monitor` the
// monitor page is shown as the user would open it.
int RunChild(bool monitor, const std::string& directory, int seconds) {
    static char name[] = "kelvora", demo[] = "--demo";
    char* argv[] = {name, demo, nullptr};
    kelvora::ProgramSeams seams;
    seams.programDirectory = directory;
    seams.instanceLockPath = directory + "/kelvora.lock";
    seams.shown = [monitor, seconds](QWidget& window) {
        auto* main = dynamic_cast<kelvora::MainWindow*>(&window);
        if (monitor && main) main->Presenter().Navigate(kelvora::NavigationIndexOf(kelvora::MonitorPage::kTemplateId));
        QTimer::singleShot(kWarmUpMs, &window, [&window, seconds] {
            const double cpu = CpuMs(), wall = WallMs();
            QTimer::singleShot(seconds * 1000, &window, [&window, cpu, wall] {
                std::printf("%.3f %.3f\n", CpuMs() - cpu, WallMs() - wall);
                std::fflush(stdout);
                if (auto* dialog = dynamic_cast<QDialog*>(&window)) dialog->done(0);
            });
        });
    };
    return kelvora::RunProgram(2, argv, seams);
}

// Runs this program as a child; the child's processor and wall time in ms.
bool Spawn(const std::vector<std::string>& args, double& cpuMs, double& wallMs) {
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
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && std::sscanf(text.c_str(), "%lf %lf", &cpuMs, &wallMs) == 2;
}

int Measure(int seconds) {
    const fs::path bin = fs::path(kelvora::platform::ProgramDirectory()) / ".." / "bin";
    char pattern[] = "/tmp/kelvora-monitor-idle-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    for (const char* sub : {"Language", "Styles", "Template"}) {
        std::error_code ec;
        fs::copy(bin / sub, dir / sub, fs::copy_options::recursive, ec);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    double plainCpu = 0, plainWall = 0, monitorCpu = 0, monitorWall = 0;
    const std::string span = std::to_string(seconds);
    const bool ok = Spawn({"--child", "plain", dir.string(), span}, plainCpu, plainWall) &&
                    Spawn({"--child", "monitor", dir.string(), span}, monitorCpu, monitorWall);
    fs::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "monitor_idle_bench: a child failed\n");
        return 1;
    }
    std::printf("idle over %d s (%% of one core)         processor ms   cpu %%\n", seconds);
    std::printf("program idle, first page               %12.1f %7.3f\n", plainCpu, 100 * plainCpu / plainWall);
    std::printf("program idle, monitor polling every %2us %8.1f %7.3f\n", kelvora::monitor::kDefaultPeriodMs / 1000,
                monitorCpu, 100 * monitorCpu / monitorWall);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(std::strcmp(argv[2], "monitor") == 0, argv[3], std::max(1, std::atoi(argv[4])));
    int seconds = 60;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::max(1, std::atoi(argv[2]));
    else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
        return 2;
    }
    return Measure(seconds);
}
