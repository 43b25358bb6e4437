/*
 * Runs one task on every logger of a plant with a small pool of threads. Each worker claims the
 * next logger index from a shared atomic counter and works on that logger over a link of its own
 * through WorkOn. A reporter then stamps the rows with the logger's place, address, name and
 * serial, and under a mutex updates the summary and calls onRows. Once stop is set, each logger
 * not yet claimed gets one not-sent row and is never connected. The calling thread works as one of
 * the pool.
 */
#include "fleet/fleet.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace kelvora::fleet {
namespace {

std::vector<Row> OneRow(std::string result, std::string code, std::string detail) {
    Row r;
    r.result = std::move(result);
    r.code = std::move(code);
    r.detail = std::move(detail);
    return {r};
}

// The connected serial is written to `serial` before any refusal, so even a refused row shows what
// was found. A mismatch with a non-empty expected serial refuses before the task runs, and an
// exception from the task becomes a failed row.
std::vector<Row> WorkOn(const PlantLogger& logger, const RunOptions& options, const LoggerTask& task,
                        const std::atomic<bool>& stop, std::string& serial) {
    LoggerLink link(options.link);
    const std::string why = link.Connect(logger.host, logger.port);
    if (!why.empty()) return OneRow("failed", "failed", why);
    serial = (*link).SerialNumber();
    if (!logger.serial.empty() && serial != logger.serial && !options.acceptOtherSerial)
        return OneRow("refused", "refused",
                      "serial number " + serial + ", the plant file expects " + logger.serial +
                          "; --yes works on it anyway (nothing was sent)");
    try {
        return task(*link, logger, stop);
    } catch (const std::exception& e) {
        return OneRow("failed", "failed", e.what());
    }
}

}  // namespace

Summary RunFleet(const Plant& plant, const RunOptions& options, const LoggerTask& task,
                 const std::function<void(const std::vector<Row>&)>& onRows) {
    static const std::atomic<bool> kNeverStop{false};
    const std::atomic<bool>& stop = options.stop ? *options.stop : kNeverStop;
    Summary summary;
    summary.loggers = plant.loggers.size();
    if (plant.loggers.empty()) return summary;
    std::atomic<size_t> next{0};
    std::mutex reportMutex;

    // ok needs at least one row with every row ok, so a task returning no rows counts as not done.
    auto report = [&](size_t index, std::vector<Row> rows, const std::string& serial, bool started) {
        const PlantLogger& l = plant.loggers[index];
        bool ok = !rows.empty();
        for (Row& r : rows) {
            r.logger = index;
            r.address = l.address;
            r.name = l.name;
            r.serial = serial.empty() ? l.serial : serial;
            ok = ok && r.ok;
        }
        std::lock_guard lock(reportMutex);
        (ok ? summary.done : summary.notDone)++;
        if (!started) summary.notStarted++;
        onRows(rows);
    };
    auto worker = [&] {
        for (;;) {
            const size_t index = next.fetch_add(1);
            if (index >= plant.loggers.size()) return;
            if (stop) {
                report(index, OneRow("not sent", "not_sent", "stopped before this logger"), "", false);
                continue;
            }
            std::string serial;
            report(index, WorkOn(plant.loggers[index], options, task, stop, serial), serial, true);
        }
    };
    // At least one thread and at most one per logger: jobs 8 with 3 loggers gives 3, and jobs 0 or
    // below gives 1.
    const size_t jobs = std::clamp<size_t>(static_cast<size_t>(std::max(options.jobs, 1)), 1, plant.loggers.size());
    std::vector<std::thread> threads;
    for (size_t i = 1; i < jobs; ++i) {
        try {
            threads.emplace_back(worker);
        } catch (const std::exception&) {
            break;  // fewer at once; every logger is still taken
        }
    }
    worker();
    for (auto& t : threads) t.join();
    return summary;
}

}  // namespace kelvora::fleet
