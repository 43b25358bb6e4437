#pragma once
#include <ostream>
#include <string>
#include <vector>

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
};

// Runs one command line (the arguments after the program name). Results go
// to `out`, errors to `err` in one line each; returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env = {});

}  // namespace kelvora::cli
