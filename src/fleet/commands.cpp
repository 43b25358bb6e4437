/*
 * Builds the per-logger tasks the fleet commands run. Each task is a lambda given the connected
 * link, the logger's plant entry and the stop flag, and returns rows whose ok flag decides the
 * exit status. Identify and get read one group; snapshot saves the logger's record to a file named
 * by its serial number; compare loads that file and reads the same groups live; restore writes a
 * template snapshot filled with each logger's plant values. Long tasks pass a progress callback
 * that answers false once stop is set, and report a stopped run as not done.
 */
#include "fleet/commands.h"

#include <memory>
#include <mutex>
#include <set>

#include "record/snapshot.h"

namespace kelvora::fleet {
namespace {

// Group and fields are left at their defaults; callers set them where needed.
Row Made(std::string result, std::string code, std::string detail, bool ok) {
    Row r;
    r.result = std::move(result);
    r.code = std::move(code);
    r.detail = std::move(detail);
    r.ok = ok;
    return r;
}

std::string FieldsText(const Json& fields) {
    std::string text;
    // Joins fields as "k=v", e.g. "a=1, b=2".
    for (const auto& [k, v] : fields.items()) text += (text.empty() ? "" : ", ") + k + "=" + record::ValueText(v);
    return text;
}

LoggerTask ReadTask(const record::GroupSpec& group, const char* result) {
    return [group, result](TarnDataLog& link, const PlantLogger&, const std::atomic<bool>&) {
        const record::GroupRead r = group.read(link);
        // A failed read gives one not-done row whose detail starts with the group's name.
        if (!r.ok) return std::vector<Row>{Made("failed", "failed", group.name + ": " + r.error, false)};
        Row row = Made(result, "ok", FieldsText(r.fields), true);
        row.fields = r.fields;
        return std::vector<Row>{row};
    };
}

}  // namespace

// Characters other than letters, digits, '-', '_' and '.' become '_', so "A 1/2" gives
// "A_1_2.json"; a name that is ".." becomes "_...json", so the file stays inside dir. dir gains a
// '/' only when it lacks one and is not empty.
std::string SnapshotPath(const std::string& dir, const std::string& serial) {
    std::string name;
    for (char c : serial) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        name += plain ? c : '_';
    }
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return (dir.empty() || dir.back() == '/' ? dir : dir + "/") + name + ".json";
}

LoggerTask IdentifyTask() { return ReadTask(*record::FindGroup("identity"), "identified"); }

LoggerTask GetTask(const record::GroupSpec& group) { return ReadTask(group, "read"); }

LoggerTask SnapshotTask(const std::string& dir, const std::vector<uint8_t>& modbusSlaves) {
    // Files are named by serial number: a second logger reporting a serial
    // already saved in this run would overwrite the first one's snapshot.
    struct Claimed {
        std::mutex mutex;
        std::set<std::string> files;
    };
    // Shared by every call of this one task, i.e. every logger of the run; sanitizing can also
    // make two serials collide, e.g. "A/1" and "A_1".
    auto claimed = std::make_shared<Claimed>();
    return [dir, modbusSlaves, claimed](TarnDataLog& link, const PlantLogger&, const std::atomic<bool>& stop) {
        const std::string file = SnapshotPath(dir, link.SerialNumber());
        {
            std::lock_guard lock(claimed->mutex);
            // The claim is made before the file is checked, so a later failure still keeps another
            // logger off that file.
            if (!claimed->files.insert(file).second)
                return std::vector<Row>{Made("failed", "failed",
                                             file + " holds another logger of the plant with serial number " +
                                                 link.SerialNumber() + " (nothing was written)",
                                             false)};
        }
        std::string error;
        // Checked before reading, so no logger's record is read when its file cannot be written.
        if (!record::CanSaveSnapshot(file, error)) return std::vector<Row>{Made("failed", "failed", error, false)};
        record::SnapshotOptions options;
        options.modbusSlaves = modbusSlaves;
        const Json snapshot =
            record::TakeSnapshot(link, options, [&](size_t, size_t, const std::string&) { return !stop; });
        // Saved even when stopped or when groups failed; the rows below tell these apart, a stop
        // taking precedence over failed groups.
        if (!record::SaveSnapshot(snapshot, file, error))
            return std::vector<Row>{Made("failed", "failed", error, false)};
        std::string failed;
        size_t count = 0;
        for (const auto& [name, g] : snapshot["groups"].items()) {
            ++count;
            if (!g["ok"].get<bool>())
                failed += (failed.empty() ? "" : ", ") + name + " (" + g["error"].get<std::string>() + ")";
        }
        if (!snapshot["complete"].get<bool>())
            return std::vector<Row>{Made("saved, stopped early", "stopped",
                                         file + ": stopped after " + std::to_string(count) + " groups", false)};
        if (!failed.empty())
            return std::vector<Row>{Made("saved, groups failed", "failed", file + ": " + failed, false)};
        // Only a complete snapshot with every group read counts as done.
        return std::vector<Row>{Made("saved", "saved", file + ": " + std::to_string(count) + " groups", true)};
    };
}

LoggerTask CompareTask(const std::string& dir) {
    return [dir](TarnDataLog& link, const PlantLogger&, const std::atomic<bool>& stop) {
        std::string error;
        // The file is the one the snapshot task would have written for this logger's serial
        // number.
        const auto saved = record::LoadSnapshot(SnapshotPath(dir, link.SerialNumber()), error);
        if (!saved) return std::vector<Row>{Made("failed", "failed", error, false)};
        // The live side reads the groups the file holds.
        record::SnapshotOptions options;
        for (const auto& [name, g] : (*saved)["groups"].items()) {
            // Names of known groups are read as groups; any other name that GroupByName accepts is
            // a Modbus slave whose address is the number after the name's first 13 characters.
            if (record::FindGroup(name))
                options.groups.push_back(name);
            else if (record::GroupByName(name))
                options.modbusSlaves.push_back(static_cast<uint8_t>(std::stoi(name.substr(13))));
        }
        const Json live =
            record::TakeSnapshot(link, options, [&](size_t, size_t, const std::string&) { return !stop; });
        if (!live["complete"].get<bool>())
            return std::vector<Row>{Made("not compared", "stopped", "stopped before every group was read", false)};
        const auto differences = record::Compare(*saved, live);
        // Differences still count as done: the comparison itself succeeded, so a plant that
        // differs exits with kOk.
        if (differences.empty()) return std::vector<Row>{Made("no differences", "equal", "", true)};
        std::string detail;
        for (const auto& d : differences)
            detail += (detail.empty() ? "" : "; ") + d.group + "." + d.field + ": " + d.a + " -> " + d.b;
        const std::string n = std::to_string(differences.size());
        return std::vector<Row>{
            Made(n + (differences.size() == 1 ? " difference" : " differences"), "differs", detail, true)};
    };
}

LoggerTask RestoreTask(const Json& templateSnapshot, const std::vector<std::string>& groups, bool yes) {
    return [templateSnapshot, groups, yes](TarnDataLog& link, const PlantLogger& logger,
                                           const std::atomic<bool>& stop) {
        const std::string serial = link.SerialNumber();
        std::vector<Row> rows;
        // With no serial number in the plant file and no --yes, each requested group gets a
        // refused row and nothing is sent to the logger.
        if (logger.serial.empty() && !yes) {
            for (const std::string& g : groups) {
                Row r = Made(record::StatusText(record::RestoreStatus::kRefused),
                             record::StatusCode(record::RestoreStatus::kRefused),
                             "the plant file names no serial number for this logger; --yes confirms logger " + serial +
                                 " (nothing was sent)",
                             false);
                r.group = g;
                rows.push_back(r);
            }
            return rows;
        }
        // This logger's own snapshot: the template with its plant values,
        // and its serial number, which the plant file (or --yes) vouched for.
        Json snapshot = templateSnapshot;
        // The serial number is set to the live logger's, so the restore matches the logger it is
        // connected to.
        snapshot["logger"]["serial_number"] = serial;
        for (const std::string& g : groups) {
            // Groups missing from the template, or without fields, keep the template as it is.
            if (!snapshot["groups"].contains(g) || !snapshot["groups"][g].contains("fields")) continue;
            Json& fields = snapshot["groups"][g]["fields"];
            const Json values = ValuesFor(templateSnapshot, logger, g);
            for (const auto& [k, v] : values.items())
                if (fields.contains(k)) fields[k]["value"] = v;
        }
        record::RestoreOptions options;
        options.groups = groups;
        // confirmedSerial is given only with --yes.
        if (yes) options.confirmedSerial = serial;
        for (const auto& o :
             record::Restore(link, snapshot, options, {}, [&](size_t, size_t, const std::string&) { return !stop; })) {
            Row r =
                Made(record::StatusText(o.status), record::StatusCode(o.status), o.detail, record::Succeeded(o.status));
            r.group = o.group;
            rows.push_back(r);
        }
        return rows;
    };
}

}  // namespace kelvora::fleet
