// kelvora-cli: see cli.h and `kelvora-cli --help`.
#include <atomic>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace {

std::atomic<bool> stopRequested{false};

// Ctrl+C once: a fleet command starts no further logger and lets the running
// ones finish their group. Twice: the default, the program ends at once.
extern "C" void OnInterrupt(int) {
    stopRequested = true;
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only fleet work is stopped gently; one logger's command ends at Ctrl+C as before.
    for (const std::string& a : args)
        if (a == "--plant" || a.rfind("--plant=", 0) == 0) std::signal(SIGINT, OnInterrupt);
    kelvora::cli::Environment env;
    env.stop = &stopRequested;
    return kelvora::cli::Run(args, std::cout, std::cerr, env);
}
