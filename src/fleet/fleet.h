#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "fleet/LoggerLink.h"
#include "fleet/plant.h"

// Work on every logger of a plant: each on a link of its own, several at
// once, one result row per logger (or per group) as each finishes.
namespace kelvora::fleet {

struct Row {
    size_t logger = 0;  // its place in the plant
    std::string address, name;
    std::string serial;  // the connected logger's; the plant file's when it was not reached
    std::string group;   // the group a restore row is about; empty otherwise
    std::string result;  // in the single-logger command's words ("written and read back equal", "refused", ...)
    std::string code;    // one word for scripts ("verified", "refused", "saved", ...)
    std::string detail;
    bool ok = false;  // the logger did what was asked
    Json fields;      // identify and get: the values read
};

// What to do with one connected logger. `stop` is set after Ctrl+C: a task
// finishes the group it is on and leaves the rest.
using LoggerTask =
    std::function<std::vector<Row>(TarnDataLog& link, const PlantLogger& logger, const std::atomic<bool>& stop)>;

struct RunOptions {
    int jobs = 8;  // loggers worked on at once (kelvora-cli: all of them, up to 64)
    LinkSettings link;
    // A logger whose serial number is not the plant file's is worked on
    // anyway (--yes); otherwise it is refused and nothing is sent to it.
    bool acceptOtherSerial = false;
    // Once set, no further logger is started; each gets a "not sent" row.
    const std::atomic<bool>* stop = nullptr;
};

struct Summary {
    size_t loggers = 0;
    size_t done = 0;        // every row ok
    size_t notDone = 0;     // reached or not, some row not ok
    size_t notStarted = 0;  // stopped before it was started (counted in notDone too)
    bool AllDone() const { return done == loggers; }
};

// Runs `task` on every logger of the plant, at most options.jobs at a time.
// `onRows` gets each logger's rows as it finishes, one logger at a time.
Summary RunFleet(const Plant& plant, const RunOptions& options, const LoggerTask& task,
                 const std::function<void(const std::vector<Row>&)>& onRows);

}  // namespace kelvora::fleet
