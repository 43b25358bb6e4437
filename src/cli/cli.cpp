/*
 * Implements the kelvora-cli shell command. CLI11 declares the global options and the subcommands,
 * a pre-scan gives a first word that is no command its own message, and the arguments are then
 * parsed. Each command's inputs (groups, assignments, snapshot files, Modbus ranges, the output
 * path) are checked before any connection, so a refused command sends nothing. Only then does a
 * Session open a LoggerLink, and the matching command function runs on its TarnDataLog; with
 * --plant, the same checks instead build a fleet::LoggerTask for RunFleetCommand. Failures are
 * thrown as Usage or Refused and caught once in Run, which writes a single "kelvora-cli: " line on
 * err.
 */
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "cli/fleet_output.h"
#include "fleet/LoggerLink.h"
#include "fleet/commands.h"
#include "link/requests_modbus.h"
#include "link/text_format.h"
#include "platform/files.h"
#include "platform/process.h"
#include "record/NumberReader.h"
#include "record/modbus_values.h"
#include "record/snapshot.h"

namespace kelvora::cli {

namespace {

using record::Json;

// A command that could not do what it was asked: one line on stderr, status 1.
struct Refused {
    std::string message;
};
// A command line that names what does not exist: status 2.
struct Usage {
    std::string message;
};

// A typed number within [min, max], or a refusal naming the field.
int64_t TypedWhole(const std::string& text, const char* field, int64_t min, int64_t max) {
    // The range is inclusive at both ends; text that ReadWholeNumber cannot read gives the "no
    // whole number" refusal before the range is looked at.
    const auto v = ReadWholeNumber(text);
    if (!v) throw Refused{std::string(field) + ": \"" + text + "\" is no whole number"};
    if (*v < min || *v > max)
        throw Refused{std::string(field) + ": " + text + " is outside " + std::to_string(min) + " to " +
                      std::to_string(max)};
    return *v;
}

class Session {
public:
    // The link is built with the timing and clock setting before the body runs. A missing or
    // malformed --logger is a usage error with status 2, while a connection that fails is a
    // refusal carrying the link's own reason.
    Session(const std::string& logger, const Environment& env, bool setClock)
        : link_(fleet::LinkSettings{env.timing, env.connectWaitMs, setClock}) {
        if (logger.empty()) throw Usage{"--logger HOST[:PORT] is needed for this command"};
        std::string host;
        int port = 0;
        if (!ParseLoggerAddress(logger, host, port)) throw Usage{"--logger: \"" + logger + "\" is no HOST[:PORT]"};
        // An empty string from Connect means the logger was reached; any other text is the reason
        // it was not.
        const std::string why = link_.Connect(host, port);
        if (!why.empty()) throw Refused{why};
    }
    TarnDataLog& operator*() { return *link_; }

private:
    fleet::LoggerLink link_;
};

std::string Padded(const std::string& text, size_t width) {
    // Widths in bytes: the values are mostly ASCII, and a wide name only shifts its own line.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Each column is as wide as its widest cell across all rows, and rows may differ in length. Every
// cell except a row's last is padded to that width plus two spaces, and trailing spaces are
// trimmed. For rows {"GROUP","RESULT"} and {"lan","verified"}, the widths are 5 and 8, and the
// first line is "GROUP  RESULT".
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) line += (i + 1 < row.size() ? Padded(row[i], widths[i] + 2) : row[i]);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    }
}

Json OutcomeJson(const record::GroupOutcome& o) {
    // The status goes out both as text and as a code, so a script can test the code without
    // matching words.
    return Json{{"group", o.group},
                {"status", record::StatusText(o.status)},
                {"code", record::StatusCode(o.status)},
                {"detail", o.detail}};
}

// The table (or JSON) of outcomes. Anything not written as asked is named on
// stderr in one line, with `note` appended, and makes the status 1; a write
// that could not be verified is named there too, with status 0.
int PrintOutcomes(std::ostream& out, std::ostream& err, const std::vector<record::GroupOutcome>& outcomes, bool json,
                  const std::string& note = "") {
    if (json) {
        Json list = Json::array();
        for (const auto& o : outcomes) list.push_back(OutcomeJson(o));
        out << list.dump(2) << "\n";
    } else {
        std::vector<std::vector<std::string>> rows{{"GROUP", "RESULT", "DETAIL"}};
        for (const auto& o : outcomes) rows.push_back({o.group, record::StatusText(o.status), o.detail});
        PrintTable(out, rows);
    }
    std::string line;
    bool failed = false;
    for (const auto& o : outcomes) {
        // Verified and unchanged groups are left off the stderr line. Any other status is named
        // there, but only one that Succeeded rejects makes the result kRefusedOrFailed.
        if (o.status == record::RestoreStatus::kVerified || o.status == record::RestoreStatus::kUnchanged) continue;
        failed = failed || !record::Succeeded(o.status);
        line += (line.empty() ? "" : "; ") + o.group + " " + record::StatusText(o.status);
        if (!o.detail.empty()) line += " (" + o.detail + ")";
    }
    if (line.empty()) return kOk;
    // The note is appended only when something failed, so a write that merely went unverified
    // never carries a confirmation hint.
    err << "kelvora-cli: " << line << (failed ? note : "") << "\n";
    return failed ? kRefusedOrFailed : kOk;
}

record::GroupSpec GroupNamed(const std::string& name) {
    auto g = record::GroupByName(name);
    // An unknown group is a usage error with status 2, not a refusal, because the command line
    // named something that does not exist.
    if (!g) throw Usage{"no group \"" + name + "\" (kelvora-cli groups lists them)"};
    return *g;
}

// ---------------------------------------------------------------- checks before connecting

std::vector<uint8_t> CheckedSlaves(const std::vector<int>& slaves) {
    std::vector<uint8_t> out;
    for (int slave : slaves) {
        // Every slave number is checked before any logger is reached, and the first one outside
        // 1-247 refuses the whole command.
        if (slave < 1 || slave > 247)
            throw Refused{"--modbus-slave: " + std::to_string(slave) + " is outside 1 to 247"};
        out.push_back(static_cast<uint8_t>(slave));
    }
    return out;
}

// The fields a `set` names, each parsed and checked.
Json CheckedAssignments(const record::GroupSpec& g, const std::vector<std::string>& assignments, bool yes) {
    // A read-only group is refused before the confirmation check, so --yes cannot get past it.
    if (!g.write) throw Refused{g.name + ": the logger offers no write for this group"};
    if (g.identityBound && !yes)
        throw Refused{g.name + " belongs to one logger and its plant: --yes confirms writing it (nothing was sent)"};
    Json changes = Json::object();
    for (const std::string& a : assignments) {
        // The split is at the first '=', so the value may itself contain '='. A key given twice
        // keeps its last value, because changes[key] is simply overwritten.
        const size_t eq = a.find('=');
        if (eq == std::string::npos) throw Usage{"\"" + a + "\" is not key=value"};
        const std::string key = a.substr(0, eq);
        const record::FieldSpec* f = record::FindField(g, key);
        if (!f) throw Usage{g.name + " has no field \"" + key + "\""};
        std::string why;
        auto value = record::ParseFieldText(*f, std::string_view(a).substr(eq + 1), why);
        if (!value) throw Refused{g.name + "." + why};
        changes[key] = *value;
    }
    return changes;
}

// Every group a restore names exists, can be written, is held whole by the
// snapshot with values that fit, and is confirmed where it must be.
void CheckRestore(const Json& snapshot, const std::vector<std::string>& groups, bool yes) {
    // All names are looked up first, so an unknown group anywhere in the list gives a usage error
    // before any other group is refused.
    for (const std::string& name : groups) GroupNamed(name);
    for (const std::string& name : groups) {
        const record::GroupSpec g = GroupNamed(name);
        if (!g.write) throw Refused{name + ": recorded but not restorable (kelvora-cli groups says why)"};
        if (g.identityBound && !yes)
            throw Refused{name + " belongs to one logger and its plant: --yes confirms writing it (nothing was sent)"};
        const Json& held = snapshot["groups"];
        if (!held.contains(name)) throw Refused{name + ": the snapshot does not hold this group"};
        // A group entry without an "ok" member counts as a failed read.
        if (!held[name].value("ok", false)) throw Refused{name + ": its read failed when the snapshot was taken"};
        // CheckFields returns a message only when a held value does not fit the group's fields,
        // and that message becomes the refusal as it is.
        if (auto wrong = record::CheckFields(g, record::GroupValues(snapshot, name))) throw Refused{*wrong};
    }
}

struct ModbusRead {
    uint8_t slave = 0;
    uint16_t start = 0, count = 0;
};

ModbusRead CheckedModbusRead(const std::string& slaveText, const std::string& startText, const std::string& countText) {
    const auto slave = TypedWhole(slaveText, "SLAVE", static_cast<int64_t>(modbus_values::kMinSlave),
                                  static_cast<int64_t>(modbus_values::kMaxSlave));
    const auto start = TypedWhole(startText, "START", 0, static_cast<int64_t>(modbus_values::kMaxRegisterAddress));
    const auto count = TypedWhole(countText, "COUNT", 1, static_cast<int64_t>(modbus_values::kMaxReadCount));
    // The last register read is start plus count minus one; for example, start 65530 and count 10
    // reach 65539, which lies past kMaxRegisterAddress and is refused.
    if (start + count - 1 > static_cast<int64_t>(modbus_values::kMaxRegisterAddress))
        throw Refused{"modbus read: " + std::to_string(count) + " registers from " + std::to_string(start) +
                      " run past register 65535"};
    return {static_cast<uint8_t>(slave), static_cast<uint16_t>(start), static_cast<uint16_t>(count)};
}

struct ModbusWrite {
    uint16_t start = 0;
    std::vector<uint16_t> values;
};

ModbusWrite CheckedModbusWrite(const std::string& startText, const std::vector<std::string>& valueTexts) {
    const auto start = TypedWhole(startText, "START", 0, static_cast<int64_t>(modbus_values::kMaxRegisterAddress));
    // The number of values is checked before any of them is parsed, so an over-long list is
    // refused whatever the values are.
    if (valueTexts.size() > static_cast<size_t>(modbus_values::kMaxWriteCount))
        throw Refused{"modbus write: at most 123 values"};
    if (start + static_cast<int64_t>(valueTexts.size()) - 1 > static_cast<int64_t>(modbus_values::kMaxRegisterAddress))
        throw Refused{"modbus write: " + std::to_string(valueTexts.size()) + " values from " + std::to_string(start) +
                      " run past register 65535"};
    ModbusWrite w;
    w.start = static_cast<uint16_t>(start);
    for (const std::string& t : valueTexts)
        // A negative value travels as its two's complement.
        w.values.push_back(
            static_cast<uint16_t>(TypedWhole(t, "VALUE", static_cast<int64_t>(modbus_values::kMinRegisterValue),
                                             static_cast<int64_t>(modbus_values::kMaxRegisterValue))));
    return w;
}

// ---------------------------------------------------------------- commands

int Identify(TarnDataLog& s, std::ostream& out, bool json) {
    // The identity group is read like any other; its fields, plus the address the link actually
    // reached, make up the output.
    const record::GroupRead r = record::FindGroup("identity")->read(s);
    if (!r.ok) throw Refused{"identify: " + r.error};
    Json f = r.fields;
    f["address"] = s.IpAddress() + ":" + std::to_string(s.Port());
    if (json) {
        out << f.dump(2) << "\n";
    } else {
        // In text form, each field gives one "key: value" line, with the value in
        // record::ValueText's form.
        for (const auto& [k, v] : f.items()) out << k << ": " << record::ValueText(v) << "\n";
    }
    return kOk;
}

int Snapshot(TarnDataLog& s, const std::string& file, const std::vector<uint8_t>& slaves, std::ostream& out,
             std::ostream& err, bool json) {
    record::SnapshotOptions options;
    options.modbusSlaves = slaves;
    // Every group is read first and the file is saved afterwards, so a save failure is a refusal
    // even though the reads went through.
    const Json snapshot = record::TakeSnapshot(s, options);
    std::string error;
    if (!record::SaveSnapshot(snapshot, file, error)) throw Refused{error};
    std::vector<std::string> failed;
    Json groups = Json::object();
    for (const auto& [name, g] : snapshot["groups"].items()) {
        const bool ok = g["ok"].get<bool>();
        // The JSON summary keeps only each group's ok flag and, for a failed group, its error, not
        // the values that were read.
        groups[name] = ok ? Json{{"ok", true}} : Json{{"ok", false}, {"error", g["error"]}};
        if (!ok) failed.push_back(name);
    }
    if (json) {
        out << Json{{"file", record::ShownText(file)}, {"complete", snapshot["complete"]}, {"groups", groups}}.dump(2)
            << "\n";
    } else {
        out << "saved " << file << ": " << groups.size() << " groups, " << failed.size() << " failed\n";
        // Dropped links are listed only in the text output; the JSON summary does not include
        // them.
        if (const auto drops = snapshot.find("link_drops"); drops != snapshot.end())
            for (const Json& note : *drops) out << "link dropped: " << note.get<std::string>() << "\n";
    }
    // A saved file with failed groups still gives status 1, and the stderr line names each failed
    // group with its error.
    if (failed.empty()) return kOk;
    std::string names;
    for (const auto& n : failed)
        names += (names.empty() ? "" : ", ") + n + " (" + snapshot["groups"][n]["error"].get<std::string>() + ")";
    err << "kelvora-cli: snapshot saved, but these groups failed: " << names << "\n";
    return kRefusedOrFailed;
}

Json Load(const std::string& file) {
    std::string error;
    auto s = record::LoadSnapshot(file, error);
    if (!s) throw Refused{error};
    return *s;
}

// One side of a difference as the file holds it: the value itself (numbers
// as numbers, switches as booleans), or null where that side has none.
Json TypedValue(const Json& snapshot, const std::string& group, const std::string& field) {
    const Json values = record::GroupValues(snapshot, group);
    // An empty field name, or a field the group does not hold, gives null for that side.
    return !field.empty() && values.contains(field) ? values[field] : Json();
}

int Compare(const Json& a, const Json& b, bool all, std::ostream& out, bool json) {
    // The differences come from record::Compare; with all set, equal fields are listed too, marked
    // by their differs flag.
    const auto differences = record::Compare(a, b, all);
    if (json) {
        Json list = Json::array();
        for (const auto& d : differences) {
            std::string unit;
            // The unit stays empty when the group or the field is not known to the group table.
            if (auto g = record::GroupByName(d.group))
                if (const record::FieldSpec* f = record::FindField(*g, d.field)) unit = f->unit;
            list.push_back(Json{{"group", d.group},
                                {"field", d.field},
                                {"a", d.a},
                                {"b", d.b},
                                {"a_value", TypedValue(a, d.group, d.field)},
                                {"b_value", TypedValue(b, d.group, d.field)},
                                {"unit", unit},
                                {"differs", d.differs}});
        }
        out << list.dump(2) << "\n";
        // Status 0 whether or not anything differs; an empty JSON list prints as [].
        return kOk;
    }
    if (differences.empty()) {
        out << "no differences\n";
        return kOk;
    }
    std::vector<std::vector<std::string>> rows{{"GROUP", "FIELD", "A", "B"}};
    for (const auto& d : differences) rows.push_back({d.group, d.field, d.a, d.b});
    PrintTable(out, rows);
    return kOk;
}

int Get(TarnDataLog& s, const record::GroupSpec& g, std::ostream& out, bool json) {
    const record::GroupRead r = g.read(s);
    if (!r.ok) throw Refused{g.name + ": " + r.error};
    if (json) {
        Json fields = Json::object();
        for (const auto& [k, v] : r.fields.items()) {
            const record::FieldSpec* f = record::FindField(g, k);
            // A field the group spec does not list still appears in the output, with an empty
            // unit.
            fields[k] = Json{{"value", v}, {"unit", f ? f->unit : ""}};
        }
        out << fields.dump(2) << "\n";
        return kOk;
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& [k, v] : r.fields.items()) {
        const record::FieldSpec* f = record::FindField(g, k);
        rows.push_back({k, record::ValueText(v), f ? f->unit : ""});
    }
    PrintTable(out, rows);
    return kOk;
}

int Set(TarnDataLog& s, const record::GroupSpec& g, const Json& changes, std::ostream& out, std::ostream& err,
        bool json) {
    // The fields not named keep the logger's values.
    const record::GroupRead current = g.read(s);
    if (!current.ok) throw Refused{g.name + ": " + current.error + " (nothing was sent)"};
    Json values = current.fields;
    // Only the named fields are overlaid on the values just read, and the whole group is then
    // handed to WriteAndVerify as a single outcome.
    for (const auto& [k, v] : changes.items()) values[k] = v;
    return PrintOutcomes(out, err, {record::WriteAndVerify(s, g, values)}, json);
}

int Restore(TarnDataLog& s, const Json& snapshot, const std::vector<std::string>& groups, bool yes, std::ostream& out,
            std::ostream& err, bool json) {
    record::RestoreOptions options;
    options.groups = groups;
    // ConfirmationNeeded gives the reason this logger would need --yes, or empty text when none is
    // needed.
    const std::string why = record::ConfirmationNeeded(s, snapshot, groups);
    // With --yes, the serial number of the connected logger itself is the confirmed one, so
    // record::Restore accepts writing to it.
    if (yes) options.confirmedSerial = s.SerialNumber();
    const std::string note =
        yes || why.empty() ? "" : "; not confirmed: " + why + "; --yes confirms logger " + s.SerialNumber();
    return PrintOutcomes(out, err, record::Restore(s, snapshot, options), json, note);
}

int RunModbusRead(TarnDataLog& s, const ModbusRead& r, std::ostream& out, bool json) {
    // A nonzero return means no valid answer. The registers are then taken from the session's
    // ModbusData store, which the exchange filled.
    if (ReadModbusRegisters(s, r.slave, r.start, r.count) != 0) throw Refused{"modbus read: no valid answer"};
    const std::vector<uint16_t> registers = s.Store<ModbusData>().Get().registers;
    if (json) {
        Json values = Json::array();
        for (uint16_t v : registers) values.push_back(int64_t{v});
        out << Json{{"slave", r.slave}, {"start", r.start}, {"values", values}}.dump(2) << "\n";
    } else {
        std::string line;
        for (uint16_t v : registers) line += (line.empty() ? "" : " ") + std::to_string(v);
        out << line << "\n";
    }
    return kOk;
}

int RunModbusWrite(TarnDataLog& s, const ModbusWrite& w, std::ostream& out, bool json) {
    if (WriteModbusRegisters(s, w.start, w.values) != 0) {
        // Whether the request went out at all decides which message the refusal gives: a write
        // that was never sent, or one the logger did not acknowledge.
        const ExchangeReport report = TarnDataLog::LastExchange();
        throw Refused{report.sent ? "modbus write: failed, the logger did not acknowledge the write"
                                  : "modbus write: not sent, the link was held or the logger had gone silent"};
    }
    if (json)
        out << Json{{"start", w.start}, {"written", w.values.size()}}.dump(2) << "\n";
    else
        out << "written " << w.values.size() << " registers at " << w.start << "\n";
    return kOk;
}

// What a group's write leaves out, where something does.
std::string GroupNote(const record::GroupSpec& g) {
    // These notes are shown only by the groups listing; the text does not change what any command
    // does.
    if (g.name == "identity") return "recorded only: the logger's identity";
    if (g.name == "apn") return "recorded only (version 2 loggers): the password is not kept; set it on the GPRS page";
    if (g.name == "scb")
        return "protocol round-trips on version 5 only: other versions do not report it (recorded as not reported, "
               "never written; their protocol code is also the active-power code)";
    if (g.name == "export_control")
        return "installed_capacity and upper_power_limit are not written: set them on the LAN page";
    if (g.name == "remote_control") return "only the set points that differ are sent";
    return "";
}

int ListGroups(std::ostream& out, bool json) {
    Json list = Json::array();
    std::vector<std::vector<std::string>> rows{{"GROUP", "WRITE", "FIELDS", "NOTE"}};
    auto add = [&](const record::GroupSpec& g, const std::string& name, const std::string& note) {
        Json fields = Json::array();
        std::string names;
        for (const auto& f : g.fields) {
            Json field{{"name", f.name}, {"unit", f.unit}};
            // The count goes into the JSON only when it is nonzero.
            if (f.count) field["count"] = f.count;
            fields.push_back(std::move(field));
            names += (names.empty() ? "" : " ") + std::string(f.name);
        }
        // "confirm" marks a group whose write needs --yes.
        const char* write = !g.write ? "no" : g.identityBound ? "confirm" : "yes";
        list.push_back(Json{{"group", name}, {"title", g.title}, {"write", write}, {"fields", fields}, {"note", note}});
        rows.push_back({name, write, names, note});
    };
    for (const record::GroupSpec& g : record::Groups()) add(g, g.name, GroupNote(g));
    // One group per inverter asked for with --modbus-slave (1-247).
    record::GroupSpec slave = record::ModbusSlaveGroup(1);
    slave.title = "Inverter registers, Modbus address N";
    add(slave, "modbus_slave_N", "recorded only, for each --modbus-slave N (1-247)");
    if (json)
        out << list.dump(2) << "\n";
    else
        PrintTable(out, rows);
    return kOk;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env) {
    CLI::App app{"The commissioning record of a Harvo data logger, and single settings, from a shell.", "kelvora-cli"};
    // Exactly one subcommand must be given. fallthrough lets the global options, such as --logger
    // or --json, follow the command word.
    app.require_subcommand(1);
    app.fallthrough();
    std::string logger;
    bool json = false, setClock = false;
    app.add_option("--logger", logger, "The logger's HOST[:PORT] (port 1234 when left out)");
    app.add_flag("--json", json, "Machine-readable output");
    app.add_flag("--set-clock", setClock,
                 "Set the logger's clock to this computer's on connecting, as the window does (left alone otherwise)");
    std::string plantFile;
    int jobs = 0;  // every logger at once, up to kMaxDefaultJobs
    app.add_option("--plant", plantFile,
                   "Work on every logger of this plant file (CSV or JSON): identify, get, snapshot DIR, compare DIR, "
                   "restore");
    app.add_option("--jobs", jobs,
                   "With --plant: loggers worked on at once (1-256; default every logger of the plant, at most 64)")
        ->check(CLI::Range(1, 256));

    auto* discover = app.add_subcommand("discover", "Find every logger on a /24 and identify each");
    std::string network;
    bool csv = false;
    discover->add_option("--network", network, "The network A.B.C.0/24 (this computer's own when left out)");
    discover->add_flag("--csv", csv, "Write a starting plant file (address,serial,name) instead of the table");

    auto* identify = app.add_subcommand("identify", "Serial number, firmware and protocol version");
    auto* groups = app.add_subcommand("groups", "The groups a snapshot holds, and which can be written");

    auto* snapshot = app.add_subcommand("snapshot", "Read every group and save them as JSON");
    std::string snapshotFile;
    std::vector<int> slaves;
    snapshot
        ->add_option("FILE", snapshotFile, "The snapshot file to write (with --plant: the directory for SERIAL.json)")
        ->required();
    snapshot->add_option("--modbus-slave", slaves, "Also read this inverter's register blocks (1-247; repeatable)")
        ->allow_extra_args(false);

    auto* compare = app.add_subcommand("compare", "Compare snapshot A with B, or with the logger");
    std::string fileA, fileB;
    bool all = false;
    compare->add_option("A", fileA, "A snapshot file (with --plant: the directory of the plant's snapshots)")
        ->required();
    compare->add_option("B", fileB, "Another snapshot file; the live logger when left out");
    compare->add_flag("--all", all, "List equal fields too");

    auto* restore = app.add_subcommand("restore", "Write chosen groups of a snapshot and read them back");
    std::string restoreFile;
    std::vector<std::string> restoreGroups;
    bool yes = false;
    restore->add_option("FILE", restoreFile, "The snapshot file (with --plant: the template every logger gets)")
        ->required();
    restore->add_option("--groups", restoreGroups, "The groups to write, comma-separated")->required()->delimiter(',');
    restore->add_flag("--yes", yes, "Confirm writing to this logger (identity-bound groups, another serial number)");
    // The --yes flags of all commands write into the same yes variable, so it reads the same
    // wherever it was given.
    for (auto* reading : {identify, snapshot, compare})
        reading->add_flag("--yes", yes, "With --plant: work on a logger whose serial number is not the plant file's");

    auto* get = app.add_subcommand("get", "Read one group");
    std::string getGroup;
    get->add_option("GROUP", getGroup, "The group")->required();
    get->add_flag("--yes", yes, "With --plant: work on a logger whose serial number is not the plant file's");

    auto* set = app.add_subcommand("set", "Write fields of one group (the others keep their values)");
    std::string setGroup;
    std::vector<std::string> assignments;
    set->add_option("GROUP", setGroup, "The group")->required();
    set->add_option("ASSIGNMENTS", assignments, "key=value, one or more")->required();
    set->add_flag("--yes", yes, "Confirm writing an identity-bound group (lan, inverters)");

    auto* modbus = app.add_subcommand("modbus", "Read or write inverter registers through the logger");
    modbus->require_subcommand(1);
    auto* modbusRead = modbus->add_subcommand("read", "Read COUNT registers of SLAVE from START");
    std::string slaveText, readStart, readCount;
    modbusRead->add_option("SLAVE", slaveText)->required();
    modbusRead->add_option("START", readStart)->required();
    modbusRead->add_option("COUNT", readCount)->required();
    auto* modbusWrite = modbus->add_subcommand("write", "Write values from START");
    std::string writeStart;
    std::vector<std::string> writeValues;
    modbusWrite->add_option("START", writeStart)->required();
    modbusWrite->add_option("VALUES", writeValues)->required();

    // A first word that names no command gets its own message (CLI11 only
    // says a command is required).
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--logger" || args[i] == "--plant" || args[i] == "--jobs") {
            ++i;
            continue;
        }
        if (args[i].empty() || args[i][0] == '-') continue;
        try {
            // get_subcommand throws OptionNotFound for a name that no subcommand has.
            app.get_subcommand(args[i]);
        } catch (const CLI::OptionNotFound&) {
            err << "kelvora-cli: no command \"" << args[i] << "\" (--help lists the commands)\n";
            return kUsage;
        }
        break;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        // The vector overload of CLI11's parse takes the arguments in reverse order, which is why
        // they are reversed first.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kOk;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return kOk;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        // Newlines in CLI11's message become spaces, so the error stays on a single line.
        std::replace(what.begin(), what.end(), '\n', ' ');
        err << "kelvora-cli: " << what << " (--help lists the commands)\n";
        return kUsage;
    }

    try {
        // Listing groups needs neither a logger nor a plant, so it runs before any check of those
        // options.
        if (groups->parsed()) return ListGroups(out, json);
        if (discover->parsed()) {
            if (!logger.empty() || !plantFile.empty()) throw Usage{"discover sweeps a network: no --logger or --plant"};
            if (csv && json) throw Usage{"discover: --csv or --json, not both"};
            return Discover(network, csv, json, env, jobs, out, err);
        }
        if (!plantFile.empty()) {
            if (!logger.empty()) throw Usage{"--plant or --logger, not both"};
            // Only the reading commands and restore take --plant; set and modbus are refused
            // before the plant file is loaded.
            if (set->parsed() || modbus->parsed())
                throw Usage{"--plant works with identify, get, snapshot, compare and restore"};
            std::string error;
            auto plant = fleet::LoadPlant(plantFile, error);
            if (!plant) throw Refused{error};
            // Everything is checked before the first logger is reached, as for one logger.
            fleet::LoggerTask task;
            if (identify->parsed()) task = fleet::IdentifyTask();
            if (get->parsed()) task = fleet::GetTask(GroupNamed(getGroup));
            if (snapshot->parsed()) {
                const std::vector<uint8_t> slaveList = CheckedSlaves(slaves);
                // The directory is made as a shell user expects; what cannot be made or written is said now.
                std::error_code made;
                // The error code is not looked at: a directory that could not be made shows up
                // when CanSaveSnapshot probes a kelvora-check file inside it.
                std::filesystem::create_directories(snapshotFile, made);
                if (!record::CanSaveSnapshot(fleet::SnapshotPath(snapshotFile, "kelvora-check"), error))
                    throw Refused{"snapshot: the directory " + snapshotFile + " takes no file: " + error};
                task = fleet::SnapshotTask(snapshotFile, slaveList);
            }
            if (compare->parsed()) {
                if (!fileB.empty()) throw Usage{"with --plant, compare takes one directory of the plant's snapshots"};
                task = fleet::CompareTask(fileA);
            }
            if (restore->parsed()) {
                const Json templateSnapshot = Load(restoreFile);
                CheckRestore(templateSnapshot, restoreGroups, yes);
                // Every logger's values for every named group are checked, as fleet::ValuesFor
                // gives them from the template, before any logger is reached. A misfit is refused
                // with the plant file's line number and the logger's address.
                for (const auto& l : plant->loggers)
                    for (const std::string& name : restoreGroups)
                        if (auto wrong =
                                record::CheckFields(GroupNamed(name), fleet::ValuesFor(templateSnapshot, l, name)))
                            throw Refused{plantFile + " line " + std::to_string(l.line) + " (" + l.address +
                                          "): " + *wrong + " (nothing was sent)"};
                task = fleet::RestoreTask(templateSnapshot, restoreGroups, yes);
            }
            fleet::RunOptions options;
            // Without --jobs, all loggers are worked on at once up to kMaxDefaultJobs; for
            // example, 10 loggers give 10 jobs.
            options.jobs = jobs ? jobs : std::min(static_cast<int>(plant->loggers.size()), kMaxDefaultJobs);
            options.link = fleet::LinkSettings{env.timing, env.connectWaitMs, setClock};
            // The same yes that confirms writes also lets the fleet work on a logger whose serial
            // number differs from the plant file's.
            options.acceptOtherSerial = yes;
            options.stop = env.stop;
            return RunFleetCommand(*plant, options, task, restore->parsed(), json, out, err);
        }
        // Comparing two files needs no logger, so this returns before a Session would demand
        // --logger.
        if (compare->parsed() && !fileB.empty()) return Compare(Load(fileA), Load(fileB), all, out, json);
        // Everything the command line asks is checked before the logger is
        // reached: a command refused here sends nothing at all.
        Json restoreSnapshot, compareSnapshot, changes;
        std::vector<uint8_t> slaveList;
        std::optional<record::GroupSpec> group;
        ModbusRead readPlan;
        ModbusWrite writePlan;
        if (snapshot->parsed()) {
            slaveList = CheckedSlaves(slaves);
        }
        if (restore->parsed()) {
            restoreSnapshot = Load(restoreFile);
            CheckRestore(restoreSnapshot, restoreGroups, yes);
        }
        if (compare->parsed()) compareSnapshot = Load(fileA);
        if (get->parsed()) group = GroupNamed(getGroup);
        if (set->parsed()) {
            group = GroupNamed(setGroup);
            changes = CheckedAssignments(*group, assignments, yes);
        }
        if (modbusRead->parsed()) readPlan = CheckedModbusRead(slaveText, readStart, readCount);
        if (modbusWrite->parsed()) writePlan = CheckedModbusWrite(writeStart, writeValues);
        // So is the output path: nothing is read from the logger for a file that cannot be written.
        if (snapshot->parsed()) {
            std::string error;
            // The path is probed after the other checks but before connecting, so a path that
            // cannot be written costs no reads from the logger.
            if (!record::CanSaveSnapshot(snapshotFile, error)) throw Refused{error};
        }

        // Constructing the Session is the first point at which anything reaches the logger.
        Session session(logger, env, setClock);
        TarnDataLog& s = *session;
        if (identify->parsed()) return Identify(s, out, json);
        if (snapshot->parsed()) return Snapshot(s, snapshotFile, slaveList, out, err, json);
        if (compare->parsed()) {
            // The live side reads the groups the file holds.
            record::SnapshotOptions options;
            for (const auto& [name, g] : compareSnapshot["groups"].items()) {
                // Groups that FindGroup knows are read as ordinary groups. Other names that
                // GroupByName knows are taken as Modbus slave groups, with the slave number read
                // from after the 13-character prefix, so "modbus_slave_3" gives 3.
                if (record::FindGroup(name))
                    options.groups.push_back(name);
                else if (auto spec = record::GroupByName(name))
                    options.modbusSlaves.push_back(static_cast<uint8_t>(std::stoi(name.substr(13))));
            }
            return Compare(compareSnapshot, record::TakeSnapshot(s, options), all, out, json);
        }
        if (restore->parsed()) return Restore(s, restoreSnapshot, restoreGroups, yes, out, err, json);
        if (get->parsed()) return Get(s, *group, out, json);
        if (set->parsed()) return Set(s, *group, changes, out, err, json);
        if (modbusRead->parsed()) return RunModbusRead(s, readPlan, out, json);
        if (modbusWrite->parsed()) return RunModbusWrite(s, writePlan, out, json);
        // Returned only when none of the commands above matched.
        return kUsage;
    } catch (const Usage& u) {
        // Usage errors give status 2 and refusals status 1, each written as a single line on err.
        err << "kelvora-cli: " << u.message << "\n";
        return kUsage;
    } catch (const Refused& r) {
        err << "kelvora-cli: " << r.message << "\n";
        return kRefusedOrFailed;
    }
}

}  // namespace kelvora::cli
