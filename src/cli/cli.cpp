#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "app/CommandLine.h"
#include "link/requests_modbus.h"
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
    const auto v = ReadWholeNumber(text);
    if (!v) throw Refused{std::string(field) + ": \"" + text + "\" is no whole number"};
    if (*v < min || *v > max)
        throw Refused{std::string(field) + ": " + text + " is outside " + std::to_string(min) + " to " +
                      std::to_string(max)};
    return *v;
}

class Session {
public:
    Session(const std::string& logger, const Environment& env) : link_(env.timing) {
        if (logger.empty()) throw Usage{"--logger HOST[:PORT] is needed for this command"};
        std::string host;
        int port = 0;
        if (!ParseLoggerAddress(logger, host, port)) throw Usage{"--logger: \"" + logger + "\" is no HOST[:PORT]"};
        link_.SetIpAddress(host);
        if (port) link_.SetPort(port);
        link_.MarkUiThread();
        link_.StartScanThread();
        const uint64_t end = platform::TickCount() + env.connectWaitMs;
        while (link_.GetConnectionState() != kConnected || link_.SerialNumber().empty()) {
            if (platform::TickCount() > end) {
                link_.Shutdown();
                throw Refused{"no logger answers at " + host + ":" + std::to_string(link_.Port())};
            }
            platform::SleepMs(10);
        }
    }
    ~Session() { link_.Shutdown(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    TarnDataLog& operator*() { return link_; }

private:
    TarnDataLog link_;
};

std::string Padded(const std::string& text, size_t width) {
    // Widths in bytes: the values are mostly ASCII, and a wide name only shifts its own line.
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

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
    return Json{{"group", o.group}, {"status", record::StatusText(o.status)}, {"detail", o.detail}};
}

bool Succeeded(const record::GroupOutcome& o) {
    return o.status == record::RestoreStatus::kVerified || o.status == record::RestoreStatus::kUnverified;
}

// The table (or JSON) of outcomes; anything not written as asked is also
// named on stderr in one line, with `note` appended.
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
    for (const auto& o : outcomes) {
        if (Succeeded(o)) continue;
        line += (line.empty() ? "" : "; ") + o.group + " " + record::StatusText(o.status);
        if (!o.detail.empty()) line += " (" + o.detail + ")";
    }
    if (line.empty()) return kOk;
    err << "kelvora-cli: " << line << note << "\n";
    return kRefusedOrFailed;
}

record::GroupSpec GroupNamed(const std::string& name) {
    auto g = record::GroupByName(name);
    if (!g) throw Usage{"no group \"" + name + "\" (kelvora-cli groups lists them)"};
    return *g;
}

// ---------------------------------------------------------------- commands

int Identify(TarnDataLog& s, std::ostream& out, bool json) {
    const record::GroupRead r = record::FindGroup("identity")->read(s);
    if (!r.ok) throw Refused{"identify: " + r.error};
    Json f = r.fields;
    f["address"] = s.IpAddress() + ":" + std::to_string(s.Port());
    if (json) {
        out << f.dump(2) << "\n";
    } else {
        for (const auto& [k, v] : f.items()) out << k << ": " << record::ValueText(v) << "\n";
    }
    return kOk;
}

int Snapshot(TarnDataLog& s, const std::string& file, const std::vector<int>& slaves, std::ostream& out,
             std::ostream& err, bool json) {
    record::SnapshotOptions options;
    for (int slave : slaves) {
        if (slave < 1 || slave > 247)
            throw Refused{"--modbus-slave: " + std::to_string(slave) + " is outside 1 to 247"};
        options.modbusSlaves.push_back(static_cast<uint8_t>(slave));
    }
    const Json snapshot = record::TakeSnapshot(s, options);
    std::string error;
    if (!record::SaveSnapshot(snapshot, file, error)) throw Refused{error};
    std::vector<std::string> failed;
    Json groups = Json::object();
    for (const auto& [name, g] : snapshot["groups"].items()) {
        groups[name] = g["ok"];
        if (!g["ok"].get<bool>()) failed.push_back(name);
    }
    if (json) {
        out << Json{{"file", record::ShownText(file)}, {"groups", groups}}.dump(2) << "\n";
    } else {
        out << "saved " << file << ": " << groups.size() << " groups, " << failed.size() << " failed\n";
        if (const auto drops = snapshot.find("link_drops"); drops != snapshot.end())
            for (const Json& note : *drops) out << "link dropped: " << note.get<std::string>() << "\n";
    }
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

int Compare(const Json& a, const Json& b, bool all, std::ostream& out, bool json) {
    const auto differences = record::Compare(a, b, all);
    if (json) {
        Json list = Json::array();
        for (const auto& d : differences)
            list.push_back(
                Json{{"group", d.group}, {"field", d.field}, {"a", d.a}, {"b", d.b}, {"differs", d.differs}});
        out << list.dump(2) << "\n";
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

int Get(TarnDataLog& s, const std::string& name, std::ostream& out, bool json) {
    const record::GroupSpec g = GroupNamed(name);
    const record::GroupRead r = g.read(s);
    if (!r.ok) throw Refused{name + ": " + r.error};
    if (json) {
        Json fields = Json::object();
        for (const auto& [k, v] : r.fields.items()) {
            const record::FieldSpec* f = record::FindField(g, k);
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

int Set(TarnDataLog& s, const std::string& name, const std::vector<std::string>& assignments, std::ostream& out,
        std::ostream& err, bool json) {
    const record::GroupSpec g = GroupNamed(name);
    if (!g.write) throw Refused{name + ": the logger offers no write for this group"};
    // Every value is checked before anything is read or sent.
    Json changes = Json::object();
    for (const std::string& a : assignments) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos) throw Usage{"\"" + a + "\" is not key=value"};
        const std::string key = a.substr(0, eq);
        const record::FieldSpec* f = record::FindField(g, key);
        if (!f) throw Usage{name + " has no field \"" + key + "\""};
        std::string why;
        auto value = record::ParseFieldText(*f, std::string_view(a).substr(eq + 1), why);
        if (!value) throw Refused{name + "." + why};
        changes[key] = *value;
    }
    // The fields not named keep the logger's values.
    const record::GroupRead current = g.read(s);
    if (!current.ok) throw Refused{name + ": " + current.error};
    Json values = current.fields;
    for (const auto& [k, v] : changes.items()) values[k] = v;
    return PrintOutcomes(out, err, {record::WriteAndVerify(s, g, values)}, json);
}

int Restore(TarnDataLog& s, const Json& snapshot, const std::vector<std::string>& groups, bool yes, std::ostream& out,
            std::ostream& err, bool json) {
    record::RestoreOptions options;
    options.groups = groups;
    const std::string why = record::ConfirmationNeeded(s, snapshot, groups);
    if (yes) options.confirmedSerial = s.SerialNumber();
    const std::string note =
        yes || why.empty() ? "" : "; not confirmed: " + why + "; --yes confirms logger " + s.SerialNumber();
    return PrintOutcomes(out, err, record::Restore(s, snapshot, options), json, note);
}

int ModbusRead(TarnDataLog& s, const std::string& slaveText, const std::string& startText, const std::string& countText,
               std::ostream& out, bool json) {
    const auto slave = TypedWhole(slaveText, "SLAVE", static_cast<int64_t>(modbus_values::kMinSlave),
                                  static_cast<int64_t>(modbus_values::kMaxSlave));
    const auto start = TypedWhole(startText, "START", 0, static_cast<int64_t>(modbus_values::kMaxRegisterAddress));
    const auto count = TypedWhole(countText, "COUNT", 1, static_cast<int64_t>(modbus_values::kMaxReadCount));
    if (ReadModbusRegisters(s, static_cast<uint8_t>(slave), static_cast<uint16_t>(start),
                            static_cast<uint16_t>(count)) != 0)
        throw Refused{"modbus read: no valid answer"};
    const std::string text = TrimBlanks(s.Store<ModbusData>().Get().registerText);
    if (json) {
        Json values = Json::array();
        for (const std::string& w : modbus_values::SplitAtSpaces(text))
            values.push_back(ReadWholeNumber(w).value_or(0));
        out << Json{{"slave", slave}, {"start", start}, {"values", values}}.dump(2) << "\n";
    } else {
        out << text << "\n";
    }
    return kOk;
}

int ModbusWrite(TarnDataLog& s, const std::string& startText, const std::vector<std::string>& valueTexts,
                std::ostream& out, bool json) {
    const auto start = TypedWhole(startText, "START", 0, static_cast<int64_t>(modbus_values::kMaxRegisterAddress));
    if (valueTexts.size() > static_cast<size_t>(modbus_values::kMaxWriteCount))
        throw Refused{"modbus write: at most 123 values"};
    std::vector<uint16_t> values;
    for (const std::string& t : valueTexts)
        // A negative value travels as its two's complement.
        values.push_back(
            static_cast<uint16_t>(TypedWhole(t, "VALUE", static_cast<int64_t>(modbus_values::kMinRegisterValue),
                                             static_cast<int64_t>(modbus_values::kMaxRegisterValue))));
    if (WriteModbusRegisters(s, static_cast<uint16_t>(start), values) != 0)
        throw Refused{"modbus write: the logger did not acknowledge the write"};
    if (json)
        out << Json{{"start", start}, {"written", values.size()}}.dump(2) << "\n";
    else
        out << "written " << values.size() << " registers at " << start << "\n";
    return kOk;
}

int ListGroups(std::ostream& out, bool json) {
    Json list = Json::array();
    std::vector<std::vector<std::string>> rows{{"GROUP", "WRITE", "FIELDS"}};
    for (const record::GroupSpec& g : record::Groups()) {
        Json fields = Json::array();
        std::string names;
        for (const auto& f : g.fields) {
            fields.push_back(Json{{"name", f.name}, {"unit", f.unit}});
            names += (names.empty() ? "" : " ") + std::string(f.name);
        }
        const char* write = !g.write ? "no" : g.identityBound ? "confirm" : "yes";
        list.push_back(Json{{"group", g.name}, {"title", g.title}, {"write", write}, {"fields", fields}});
        rows.push_back({g.name, write, names});
    }
    rows.push_back({"modbus_slave_N", "no", "part1 part2 part3 part4"});
    if (json)
        out << list.dump(2) << "\n";
    else
        PrintTable(out, rows);
    return kOk;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Environment& env) {
    CLI::App app{"The commissioning record of a Harvo data logger, and single settings, from a shell.", "kelvora-cli"};
    app.require_subcommand(1);
    app.fallthrough();
    std::string logger;
    bool json = false;
    app.add_option("--logger", logger, "The logger's HOST[:PORT] (port 1234 when left out)");
    app.add_flag("--json", json, "Machine-readable output");

    auto* identify = app.add_subcommand("identify", "Serial number, firmware and protocol version");
    auto* groups = app.add_subcommand("groups", "The groups a snapshot holds, and which can be written");

    auto* snapshot = app.add_subcommand("snapshot", "Read every group and save them as JSON");
    std::string snapshotFile;
    std::vector<int> slaves;
    snapshot->add_option("FILE", snapshotFile, "The snapshot file to write")->required();
    snapshot->add_option("--modbus-slave", slaves, "Also read this inverter's register blocks (1-247; repeatable)")
        ->allow_extra_args(false);

    auto* compare = app.add_subcommand("compare", "Compare snapshot A with B, or with the logger");
    std::string fileA, fileB;
    bool all = false;
    compare->add_option("A", fileA, "A snapshot file")->required();
    compare->add_option("B", fileB, "Another snapshot file; the live logger when left out");
    compare->add_flag("--all", all, "List equal fields too");

    auto* restore = app.add_subcommand("restore", "Write chosen groups of a snapshot and read them back");
    std::string restoreFile;
    std::vector<std::string> restoreGroups;
    bool yes = false;
    restore->add_option("FILE", restoreFile, "The snapshot file")->required();
    restore->add_option("--groups", restoreGroups, "The groups to write, comma-separated")->required()->delimiter(',');
    restore->add_flag("--yes", yes, "Confirm writing to this logger (identity-bound groups, another serial number)");

    auto* get = app.add_subcommand("get", "Read one group");
    std::string getGroup;
    get->add_option("GROUP", getGroup, "The group")->required();

    auto* set = app.add_subcommand("set", "Write fields of one group (the others keep their values)");
    std::string setGroup;
    std::vector<std::string> assignments;
    set->add_option("GROUP", setGroup, "The group")->required();
    set->add_option("ASSIGNMENTS", assignments, "key=value, one or more")->required();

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
        if (args[i] == "--logger") {
            ++i;
            continue;
        }
        if (args[i].empty() || args[i][0] == '-') continue;
        try {
            app.get_subcommand(args[i]);
        } catch (const CLI::OptionNotFound&) {
            err << "kelvora-cli: no command \"" << args[i] << "\" (--help lists the commands)\n";
            return kUsage;
        }
        break;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kOk;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return kOk;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        std::replace(what.begin(), what.end(), '\n', ' ');
        err << "kelvora-cli: " << what << " (--help lists the commands)\n";
        return kUsage;
    }

    try {
        if (groups->parsed()) return ListGroups(out, json);
        if (compare->parsed() && !fileB.empty()) return Compare(Load(fileA), Load(fileB), all, out, json);
        // The files are read and checked before the logger is reached.
        Json restoreSnapshot, compareSnapshot;
        if (restore->parsed()) restoreSnapshot = Load(restoreFile);
        if (compare->parsed()) compareSnapshot = Load(fileA);
        // So is the output path: nothing is read from the logger for a file that cannot be written.
        if (snapshot->parsed()) {
            std::string error;
            if (!record::CanSaveSnapshot(snapshotFile, error)) throw Refused{error};
        }
        if (get->parsed()) GroupNamed(getGroup);
        if (set->parsed()) GroupNamed(setGroup);

        Session session(logger, env);
        TarnDataLog& s = *session;
        if (identify->parsed()) return Identify(s, out, json);
        if (snapshot->parsed()) return Snapshot(s, snapshotFile, slaves, out, err, json);
        if (compare->parsed()) {
            // The live side reads the groups the file holds.
            record::SnapshotOptions options;
            for (const auto& [name, g] : compareSnapshot["groups"].items()) {
                if (record::FindGroup(name))
                    options.groups.push_back(name);
                else if (record::GroupByName(name))
                    options.modbusSlaves.push_back(static_cast<uint8_t>(std::stoi(name.substr(13))));
            }
            return Compare(compareSnapshot, record::TakeSnapshot(s, options), all, out, json);
        }
        if (restore->parsed()) return Restore(s, restoreSnapshot, restoreGroups, yes, out, err, json);
        if (get->parsed()) return Get(s, getGroup, out, json);
        if (set->parsed()) return Set(s, setGroup, assignments, out, err, json);
        if (modbusRead->parsed()) return ModbusRead(s, slaveText, readStart, readCount, out, json);
        if (modbusWrite->parsed()) return ModbusWrite(s, writeStart, writeValues, out, json);
        return kUsage;
    } catch (const Usage& u) {
        err << "kelvora-cli: " << u.message << "\n";
        return kUsage;
    } catch (const Refused& r) {
        err << "kelvora-cli: " << r.message << "\n";
        return kRefusedOrFailed;
    }
}

}  // namespace kelvora::cli
