#pragma once
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "fleet/fleet.h"

// kelvora-cli's fleet commands and discover: the rows as they come, and the summary.
namespace kelvora::cli {

// Runs the task on every logger of the plant and prints a row per logger
// (per group for a restore) as each finishes: a table, or one JSON object a
// line; then the summary. kOk only when every logger did what was asked.
int RunFleetCommand(const fleet::Plant& plant, const fleet::RunOptions& options, const fleet::LoggerTask& task,
                    bool perGroup, bool json, std::ostream& out, std::ostream& err);

// Sweeps the /24 (`network` "A.B.C.0/24", or the PC's own when empty) for
// every logger and identifies each: a table, JSON lines, or (csv) a
// starting plant file. jobs 0: every logger found at once, up to kMaxDefaultJobs.
int Discover(const std::string& network, bool csv, bool json, const Environment& env, int jobs, std::ostream& out,
             std::ostream& err);

}  // namespace kelvora::cli
