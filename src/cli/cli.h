#pragma once
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "fleet/sweep.h"
#include "link/TarnDataLog.h"

// kelvora-cli: the commissioning record and single settings from a shell, on
// the same core as the window.
namespace kelvora::cli {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kRefusedOrFailed = 1;
constexpr int kUsage = 2;

struct Environment {
    LinkTiming timing;               // the link's waits (tests shrink them)
    unsigned connectWaitMs = 15000;  // how long to wait for the logger to answer at all
    fleet::SweepOptions sweep;       // discover's echo waits
    // Set on Ctrl+C: a fleet command starts no further logger, and the
    // running ones finish the group they are on.
    const std::atomic<bool>* stop = nullptr;
};

// Unless --jobs says otherwise a fleet command works on every logger of the
// plant at once, up to this many: a logger's command spends its time waiting
// for answers, not computing, so a plant takes about as long as one logger.
constexpr int kMaxDefaultJobs = 64;

// Runs one command line (the arguments after the program name). Results go
// to `out`, errors to `err` in one line each; returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env = {});

}  // namespace kelvora::cli
