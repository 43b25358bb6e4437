/*
 * Prints the results of the fleet commands and of discover. RunFleetCommand sizes the table's
 * columns from the plant and the group list before any logger answers, prints the header, then
 * gives RunFleet a callback that prints each logger's rows as they arrive and notes the addresses
 * that failed; the summary goes to `out` and the failures to `err` in one line. Discover sweeps a
 * /24, builds a plant of the addresses found, runs the identify task on it, keeps the rows by
 * logger index under a mutex and prints them afterwards in sweep order as CSV, JSON lines or a
 * table. Both return kOk only when the fleet summary says every logger was done.
 */
#include "cli/fleet_output.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "fleet/commands.h"
#include "link/text_format.h"
#include "record/snapshot.h"

namespace kelvora::cli {
namespace {

using record::Json;

// Pads to the width plus a two-space gap, e.g. "abc" at width 5 becomes 7 characters; text already
// as wide or wider is not cut, it only gets the two spaces, so that row's later columns shift
// right.
std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + "  " : text + std::string(width - text.size() + 2, ' ');
}

// "group" appears only for per-group (restore) rows, and "fields" only when the task filled it, as
// the read tasks do on success.
Json RowJson(const fleet::Row& r, bool perGroup) {
    Json j{{"address", r.address}, {"name", r.name}, {"serial", r.serial}};
    if (perGroup) j["group"] = r.group;
    j["result"] = r.result;
    j["code"] = r.code;
    j["detail"] = r.detail;
    if (!r.fields.is_null()) j["fields"] = r.fields;
    return j;
}

// Columns as wide as what the plant can put in them, so that rows printed as
// they come still line up.
struct Columns {
    // Address, name, group and result start at their header words' lengths; serial starts at 16.
    size_t address = 7, name = 4, serial = 16, group = 5, result = 6;
};

}  // namespace

int RunFleetCommand(const fleet::Plant& plant, const fleet::RunOptions& options, const fleet::LoggerTask& task,
                    bool perGroup, bool json, std::ostream& out, std::ostream& err) {
    Columns c;
    for (const auto& l : plant.loggers) {
        c.address = std::max(c.address, l.address.size());
        c.name = std::max(c.name, l.name.size());
        c.serial = std::max(c.serial, l.serial.size());
    }
    for (const record::GroupSpec& g : record::Groups()) c.group = std::max(c.group, g.name.size());
    // The result column is fixed at 27 characters, the longest result text expected, instead of
    // being measured from the rows.
    c.result = std::string_view("written and read back equal").size();
    auto line = [&](const std::string& address, const std::string& name, const std::string& serial,
                    const std::string& group, const std::string& result, const std::string& detail) {
        std::string text = Padded(address, c.address) + Padded(name, c.name) + Padded(serial, c.serial);
        if (perGroup) text += Padded(group, c.group);
        text += Padded(result, c.result) + detail;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    };
    // JSON output has no header: every line must stay a complete JSON object.
    if (!json) line("ADDRESS", "NAME", "SERIAL", "GROUP", "RESULT", "DETAIL");
    // Flushed so the header shows before the first, possibly slow, logger answers.
    out.flush();
    std::vector<std::string> notDone;  // the loggers that did not do what was asked, by address
    const fleet::Summary s = fleet::RunFleet(plant, options, task, [&](const std::vector<fleet::Row>& rows) {
        for (const fleet::Row& r : rows)
            if (!r.ok && (notDone.empty() || notDone.back() != r.address)) notDone.push_back(r.address);
        for (const fleet::Row& r : rows) {
            if (json)
                out << RowJson(r, perGroup).dump() << "\n";
            else
                line(r.address, r.name, r.serial, r.group, r.result, r.detail);
        }
        // Flushed per logger so rows appear as loggers finish, even when `out` is a pipe or file.
        out.flush();
    });
    if (json) {
        out << Json{{"summary",
                     {{"loggers", s.loggers},
                      {"done", s.done},
                      {"not_done", s.notDone},
                      {"not_started", s.notStarted}}}}
                   .dump()
            << "\n";
    } else {
        out << s.loggers << (s.loggers == 1 ? " logger: " : " loggers: ") << s.done << " did what was asked, "
            << s.notDone << " did not";
        // Loggers not started exist only after a stop request, so the note is printed only then.
        if (s.notStarted) out << " (" << s.notStarted << " not started: stopped)";
        out << "\n";
    }
    if (s.AllDone()) return kOk;
    // As for one logger: what was not done is named on stderr, in one line.
    std::string names;
    // Addresses follow the order in which loggers finished, not the plant's order.
    for (const std::string& a : notDone) names += (names.empty() ? "" : ", ") + a;
    err << "kelvora-cli: " << s.notDone << " of " << s.loggers << " loggers did not do what was asked: " << names
        << "\n";
    return kRefusedOrFailed;
}

int Discover(const std::string& network, bool csv, bool json, const Environment& env, int jobs, std::ostream& out,
             std::ostream& err) {
    std::string prefix;
    // An empty network skips parsing and leaves the prefix empty, so the sweep picks the PC's own
    // network.
    if (!network.empty() && !fleet::ParseNetwork(network, &prefix)) {
        err << "kelvora-cli: --network: \"" << network << "\" is no A.B.C.0/24\n";
        return kUsage;
    }
    // The time printed in the footer covers both the sweep and the identification.
    const auto started = std::chrono::steady_clock::now();
    fleet::SweepResult swept;
    std::string error;
    if (!fleet::SweepForLoggers(prefix, env.sweep, &swept, error)) {
        err << "kelvora-cli: " << error << "\n";
        return kRefusedOrFailed;
    }
    // Built from the prefix the sweep reports, so an empty --network still names the network
    // actually swept.
    const std::string where = swept.prefix + ".0/24";
    if (swept.loggers.empty()) {
        err << "kelvora-cli: no logger answers on " << where << "\n";
        return kRefusedOrFailed;
    }
    // Each logger found is identified over its own link, several at once.
    fleet::Plant plant;
    for (const auto& h : swept.loggers) {
        fleet::PlantLogger l;
        // The plant has only addresses; the serial comes from identification, which is what the
        // CSV then records.
        l.address = l.host = h.address;
        plant.loggers.push_back(l);
    }
    fleet::RunOptions options;
    // With jobs 0 every logger found is identified at once up to the cap, e.g. 10 found gives 10
    // jobs, 200 gives 64.
    options.jobs = jobs ? jobs : std::min(static_cast<int>(plant.loggers.size()), kMaxDefaultJobs);
    // The third setting, setClock, is false: identifying a logger must not set its clock.
    options.link = fleet::LinkSettings{env.timing, env.connectWaitMs, false};
    options.stop = env.stop;
    // Keyed by the row's logger index, which is also the index into swept.loggers (the plant was
    // built in sweep order), so output follows the sweep whatever order loggers finish in, and the
    // MAC can be looked up.
    std::map<size_t, fleet::Row> rows;
    std::mutex rowsMutex;
    const fleet::Summary s =
        fleet::RunFleet(plant, options, fleet::IdentifyTask(), [&](const std::vector<fleet::Row>& r) {
            std::lock_guard lock(rowsMutex);
            // The identify task returns exactly one row per logger, so the front row is the whole
            // result.
            rows[r.front().logger] = r.front();
        });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // Gives an empty cell when the field is missing, as for a logger whose identification failed.
    auto field = [](const fleet::Row& r, const char* name) {
        return r.fields.is_object() && r.fields.contains(name) ? record::ValueText(r.fields[name]) : std::string();
    };
    if (csv) {
        std::vector<fleet::PlantLogger> found;
        for (const auto& [i, r] : rows) {
            fleet::PlantLogger l;
            l.address = r.address;
            l.serial = r.ok ? field(r, "serial_number") : "";
            found.push_back(l);
        }
        out << fleet::PlantCsv(found);
    } else if (json) {
        for (const auto& [i, r] : rows) {
            // The identity fields are merged at the top level beside address and mac; a failed
            // logger gets "error" instead.
            Json j{{"address", r.address}, {"mac", swept.loggers[i].mac}};
            if (r.ok)
                for (const auto& [k, v] : r.fields.items()) j[k] = v;
            else
                j["error"] = r.detail;
            out << j.dump() << "\n";
        }
    } else {
        std::vector<std::vector<std::string>> table{{"ADDRESS", "MAC", "SERIAL", "FIRMWARE", "VERSION"}};
        for (const auto& [i, r] : rows) {
            if (r.ok)
                table.push_back({r.address, swept.loggers[i].mac, field(r, "serial_number"),
                                 field(r, "firmware_version"), field(r, "protocol_version")});
            else
                table.push_back({r.address, swept.loggers[i].mac, "(" + r.detail + ")"});
        }
        std::vector<size_t> widths(5, 0);
        for (const auto& row : table)
            for (size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
        for (const auto& row : table) {
            std::string text;
            // The last cell is not padded, so no line ends in spaces.
            for (size_t k = 0; k < row.size(); ++k) text += k + 1 < row.size() ? Padded(row[k], widths[k]) : row[k];
            out << text << "\n";
        }
        out << swept.loggers.size() << (swept.loggers.size() == 1 ? " logger" : " loggers") << " on " << where << " ("
            << DiscoveryMethodName(swept.method) << ", " << FormatText("%.1f", seconds) << " s)\n";
    }
    // Every logger is still printed, but any that was found and not identified makes the exit
    // status 1.
    if (!s.AllDone()) {
        std::string names;
        for (const auto& [i, r] : rows)
            if (!r.ok) names += (names.empty() ? "" : ", ") + r.address;
        err << "kelvora-cli: found, but not identified: " << names << "\n";
        return kRefusedOrFailed;
    }
    return kOk;
}

}  // namespace kelvora::cli
