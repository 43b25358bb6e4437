#include "record/snapshot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "link/TarnDataLog.h"
#include "link/text_format.h"
#include "platform/files.h"
#include "version.h"

namespace kelvora::record {

namespace {

std::string UtcNow() {
    using namespace std::chrono;
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day ymd{day};
    const hh_mm_ss time{now - day};
    return FormatText("%04d-%02u-%02uT%02d:%02d:%02dZ", int{ymd.year()}, unsigned{ymd.month()}, unsigned{ymd.day()},
                      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
}

std::vector<GroupSpec> SnapshotGroups(const SnapshotOptions& options) {
    std::vector<GroupSpec> groups;
    for (const GroupSpec& g : Groups())
        if (options.groups.empty() || std::ranges::find(options.groups, g.name) != options.groups.end())
            groups.push_back(g);
    for (uint8_t slave : options.modbusSlaves) groups.push_back(ModbusSlaveGroup(slave));
    return groups;
}

Json Described(const GroupSpec& group, const Json& values) {
    Json fields = Json::object();
    for (const FieldSpec& f : group.fields) {
        if (!values.contains(f.name)) continue;
        fields[f.name] = Json{{"value", values[f.name]}, {"unit", f.unit}};
    }
    return fields;
}

// The groups in the order the table gives them, then the Modbus slaves and
// any group this program does not know, as they stand in the file.
std::vector<std::string> GroupOrder(const Json& a, const Json& b) {
    std::vector<std::string> order;
    auto add = [&](const std::string& name) {
        if (std::ranges::find(order, name) == order.end()) order.push_back(name);
    };
    for (const GroupSpec& g : Groups())
        if (a["groups"].contains(g.name) || b["groups"].contains(g.name)) add(g.name);
    for (const Json* s : {&a, &b})
        for (const auto& [name, group] : (*s)["groups"].items()) add(name);
    return order;
}

std::string Why(const Json& group) {
    if (!group.is_object()) return "(not read)";
    if (!group.value("ok", false)) return "(read failed)";
    return "(not read)";
}

}  // namespace

Json TakeSnapshot(TarnDataLog& session, const SnapshotOptions& options, const Progress& progress) {
    Json out = Json::object();
    out["format"] = kFormat;
    out["taken"] = UtcNow();
    out["program"] = std::string("Kelvora ") + kVersion;
    out["logger"] = Json{{"address", session.IpAddress() + ":" + std::to_string(session.Port())},
                         {"serial_number", session.SerialNumber()}};
    out["complete"] = true;
    out["groups"] = Json::object();
    const std::vector<GroupSpec> groups = SnapshotGroups(options);
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupSpec& g = groups[i];
        if (progress && !progress(i, groups.size(), g.name)) {
            out["complete"] = false;
            break;
        }
        if (g.offered && !g.offered(session)) continue;
        const GroupRead read = g.read(session);
        if (read.ok)
            out["groups"][g.name] = Json{{"ok", true}, {"fields", Described(g, read.fields)}};
        else
            out["groups"][g.name] = Json{{"ok", false}, {"error", read.error}};
    }
    if (progress && out["complete"].get<bool>()) progress(groups.size(), groups.size(), "");
    return out;
}

std::string SnapshotJson(TarnDataLog& session, const SnapshotOptions& options) {
    return TakeSnapshot(session, options).dump(2) + "\n";
}

std::optional<std::string> CheckSnapshot(const Json& s) {
    if (!s.is_object()) return "a snapshot is a JSON object";
    if (!s.contains("format") || !s["format"].is_number_integer()) return "\"format\" is missing";
    if (s["format"].get<int64_t>() != kFormat)
        return "format " + s["format"].dump() + " is not " + std::to_string(kFormat) + ", which this program reads";
    for (const char* key : {"taken", "program"})
        if (!s.contains(key) || !s[key].is_string()) return std::string("\"") + key + "\" is missing";
    if (!s.contains("logger") || !s["logger"].is_object() || !s["logger"].contains("serial_number") ||
        !s["logger"]["serial_number"].is_string())
        return "\"logger\" with its \"serial_number\" is missing";
    if (!s.contains("groups") || !s["groups"].is_object()) return "\"groups\" is missing";
    for (const auto& [name, group] : s["groups"].items()) {
        if (!group.is_object() || !group.contains("ok") || !group["ok"].is_boolean())
            return "group " + name + " has no \"ok\"";
        if (!group["ok"].get<bool>()) {
            if (!group.contains("error") || !group["error"].is_string())
                return "failed group " + name + " has no error";
            if (group.contains("fields")) return "failed group " + name + " holds values";
            continue;
        }
        if (!group.contains("fields") || !group["fields"].is_object()) return "group " + name + " has no fields";
        Json values = Json::object();
        for (const auto& [field, entry] : group["fields"].items()) {
            if (!entry.is_object() || !entry.contains("value") || !entry.contains("unit") || !entry["unit"].is_string())
                return "field " + name + "." + field + " needs a value and a unit";
            values[field] = entry["value"];
        }
        // A group this program knows holds every field of it; whether each
        // value fits is the restore's question, group by group.
        if (auto known = GroupByName(name))
            for (const FieldSpec& f : known->fields)
                if (!values.contains(f.name)) return "field " + name + "." + f.name + " is missing";
    }
    return std::nullopt;
}

std::optional<Json> LoadSnapshot(const std::string& path, std::string& error) {
    // Through the platform, so a path outside the ANSI code page opens on Windows too.
    std::string bytes;
    if (platform::ReadWholeFile(path, &bytes) <= 0) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    Json s = Json::parse(bytes, nullptr, false);
    if (s.is_discarded()) {
        error = path + " is no JSON";
        return std::nullopt;
    }
    if (auto wrong = CheckSnapshot(s)) {
        error = path + ": " + *wrong;
        return std::nullopt;
    }
    return s;
}

bool SaveSnapshot(const Json& snapshot, const std::string& path, std::string& error) {
    // Written beside the target, then moved over it (on every system, never
    // removing the old one first): a failed write leaves an earlier snapshot
    // of the same name whole.
    if (!platform::ReplaceFileContents(path, snapshot.dump(2) + "\n")) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

Json GroupValues(const Json& snapshot, const std::string& group) {
    Json values = Json::object();
    if (!snapshot.contains("groups") || !snapshot["groups"].contains(group)) return values;
    const Json& g = snapshot["groups"][group];
    if (!g.value("ok", false) || !g.contains("fields")) return values;
    for (const auto& [name, entry] : g["fields"].items()) values[name] = entry["value"];
    return values;
}

std::vector<Difference> Compare(const Json& a, const Json& b, bool all) {
    std::vector<Difference> out;
    for (const std::string& group : GroupOrder(a, b)) {
        const Json va = GroupValues(a, group), vb = GroupValues(b, group);
        const Json ga = a["groups"].contains(group) ? a["groups"][group] : Json();
        const Json gb = b["groups"].contains(group) ? b["groups"][group] : Json();
        std::vector<std::string> names;
        if (auto spec = GroupByName(group))
            for (const FieldSpec& f : spec->fields) names.push_back(f.name);
        for (const Json* v : {&va, &vb})
            for (const auto& [name, value] : v->items())
                if (std::ranges::find(names, name) == names.end()) names.push_back(name);
        if (va.empty() && vb.empty()) {
            // Neither side has values: one line for the group, a difference
            // when only one side failed.
            const bool same = ga.is_object() == gb.is_object() && ga.value("ok", false) == gb.value("ok", false);
            if (!same || all) out.push_back({group, "", Why(ga), Why(gb), !same});
            continue;
        }
        for (const std::string& name : names) {
            const bool inA = va.contains(name), inB = vb.contains(name);
            const bool differs = inA != inB || (inA && !SameValue(va[name], vb[name]));
            if (!differs && !all) continue;
            out.push_back(
                {group, name, inA ? ValueText(va[name]) : Why(ga), inB ? ValueText(vb[name]) : Why(gb), differs});
        }
    }
    return out;
}

const char* StatusText(RestoreStatus status) {
    switch (status) {
        case RestoreStatus::kVerified:
            return "written and read back equal";
        case RestoreStatus::kUnchanged:
            return "already equal, nothing sent";
        case RestoreStatus::kUnverified:
            return "written, not verifiable";
        case RestoreStatus::kDiffers:
            return "written, read back differs";
        case RestoreStatus::kPartial:
            return "partly written";
        case RestoreStatus::kRefused:
            return "refused";
        case RestoreStatus::kNotSent:
            return "not sent";
        case RestoreStatus::kFailed:
            return "failed";
    }
    return "";
}

const char* StatusCode(RestoreStatus status) {
    switch (status) {
        case RestoreStatus::kVerified:
            return "verified";
        case RestoreStatus::kUnchanged:
            return "unchanged";
        case RestoreStatus::kUnverified:
            return "unverified";
        case RestoreStatus::kDiffers:
            return "differs";
        case RestoreStatus::kPartial:
            return "partial";
        case RestoreStatus::kRefused:
            return "refused";
        case RestoreStatus::kNotSent:
            return "not_sent";
        case RestoreStatus::kFailed:
            return "failed";
    }
    return "";
}

bool Succeeded(RestoreStatus status) {
    return status == RestoreStatus::kVerified || status == RestoreStatus::kUnchanged ||
           status == RestoreStatus::kUnverified;
}

std::string ConfirmationNeeded(TarnDataLog& session, const Json& snapshot, const std::vector<std::string>& groups) {
    std::string why;
    const std::string target = session.SerialNumber();
    const std::string source = snapshot["logger"].value("serial_number", "");
    if (source != target)
        why = "the snapshot was taken from logger " + (source.empty() ? std::string("(unknown)") : source) +
              ", not from " + target;
    for (const std::string& name : groups) {
        const GroupSpec* g = FindGroup(name);
        if (g && g->identityBound) {
            if (!why.empty()) why += "; ";
            why += name + " belongs to one logger and its plant";
        }
    }
    return why;
}

std::vector<GroupOutcome> Restore(TarnDataLog& session, const Json& snapshot, const RestoreOptions& options,
                                  const EventSink& log, const Progress& progress) {
    std::vector<GroupOutcome> out;
    const std::string target = session.SerialNumber();
    const std::string source = snapshot["logger"].value("serial_number", "");
    const bool confirmed = !target.empty() && options.confirmedSerial == target;

    // Unknown names first, then the table's order: the order pages would be visited.
    std::vector<GroupSpec> chosen;
    for (const std::string& name : options.groups) {
        std::optional<GroupSpec> spec = GroupByName(name);
        if (!spec) out.push_back({name, RestoreStatus::kRefused, "no such group"});
    }
    for (const GroupSpec& g : Groups())
        if (std::ranges::find(options.groups, g.name) != options.groups.end()) chosen.push_back(g);
    for (const std::string& name : options.groups)
        if (!FindGroup(name))
            if (auto spec = GroupByName(name)) chosen.push_back(*spec);

    for (size_t i = 0; i < chosen.size(); ++i) {
        const GroupSpec& g = chosen[i];
        if (progress && !progress(i, chosen.size(), g.name)) {
            for (size_t k = i; k < chosen.size(); ++k)
                out.push_back({chosen[k].name, RestoreStatus::kNotSent, "stopped before this group"});
            break;
        }
        auto refuse = [&](std::string why) { out.push_back({g.name, RestoreStatus::kRefused, std::move(why)}); };
        auto notSent = [&](std::string why) { out.push_back({g.name, RestoreStatus::kNotSent, std::move(why)}); };
        if (target.empty()) {
            notSent("no logger is connected");
            continue;
        }
        if (source != target && !confirmed) {
            refuse("the snapshot is of logger " + source + ", this is " + target + "; not confirmed");
            continue;
        }
        if (g.identityBound && !confirmed) {
            refuse("belongs to one logger; needs confirming logger " + target);
            continue;
        }
        const Json& groups = snapshot["groups"];
        if (!groups.contains(g.name)) {
            notSent("the snapshot does not hold this group");
            continue;
        }
        if (!groups[g.name].value("ok", false)) {
            notSent("its read failed when the snapshot was taken");
            continue;
        }
        if (session.GetConnectionState() != kConnected) {
            notSent("the link was lost before this group");
            continue;
        }
        const Json values = GroupValues(snapshot, g.name);
        out.push_back(WriteAndVerify(session, g, values, log));
    }
    return out;
}

namespace {

// Whether `fields` holds `values`; a value recorded as not reported (null)
// asks for nothing.
std::string Differences(const Json& fields, const Json& values) {
    std::string differs;
    for (const auto& [name, value] : values.items()) {
        if (value.is_null()) continue;
        if (fields.contains(name) && SameValue(fields[name], value)) continue;
        if (!differs.empty()) differs += ", ";
        differs += name + " reads " + (fields.contains(name) ? ValueText(fields[name]) : "nothing");
    }
    return differs;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Why an exchange that went out was not acknowledged.
std::string Unacknowledged(const ExchangeReport& r) {
    if (!r.outcome) return "no answer";
    switch (*r.outcome) {
        case LinkOutcome::kRefused:
            return "the logger refused it";
        case LinkOutcome::kTimedOut:
            return "no answer within the wait";
        case LinkOutcome::kLinkLost:
            return "the link was lost";
        case LinkOutcome::kChecksumError:
        case LinkOutcome::kMalformed:
            return std::string("a garbled answer (") + LinkOutcomeName(*r.outcome) + ")";
        case LinkOutcome::kOk:
        case LinkOutcome::kStaleDiscarded:
            break;
    }
    return "not acknowledged";
}

}  // namespace

GroupOutcome WriteAndVerify(TarnDataLog& session, const GroupSpec& g, const Json& values, const EventSink& log) {
    if (!g.write) return {g.name, RestoreStatus::kRefused, "the logger offers no write for this group"};
    if (auto wrong = CheckFields(g, values)) return {g.name, RestoreStatus::kRefused, *wrong};
    if (session.GetConnectionState() != kConnected)
        return {g.name, RestoreStatus::kNotSent, "the link to the logger is down"};
    // A group the logger already holds is not written at all: some writes
    // restart a link or act on the plant at once.
    const GroupRead now = g.read(session);
    if (now.ok && Differences(now.fields, values).empty()) return {g.name, RestoreStatus::kUnchanged, ""};
    if (!now.ok && session.GetConnectionState() != kConnected)
        return {g.name, RestoreStatus::kNotSent, "the link was lost before this group (" + now.error + ")"};

    const WriteResult written = g.write(session, values, log);
    const std::string sent = Joined(written.acknowledged);
    if (written.refused) {
        if (sent.empty()) return {g.name, RestoreStatus::kRefused, written.reason};
        return {g.name, RestoreStatus::kPartial, "sent: " + sent + "; not sent: " + written.reason};
    }
    if (written.result != 0) {
        const ExchangeReport report = TarnDataLog::LastExchange();
        const std::string step = written.step.empty() ? std::string("the write") : written.step;
        if (!report.sent) {
            // This step never reached the logger.
            const std::string why = session.GetConnectionState() != kConnected
                                        ? "the link was lost"
                                        : "the link was held by another exchange or the logger had gone silent";
            if (sent.empty()) return {g.name, RestoreStatus::kNotSent, step + " could not be sent: " + why};
            return {g.name, RestoreStatus::kPartial, "sent: " + sent + "; not sent: " + step + " (" + why + ")"};
        }
        const std::string why = Unacknowledged(report);
        if (sent.empty()) return {g.name, RestoreStatus::kFailed, step + ": " + why};
        return {g.name, RestoreStatus::kPartial, "sent: " + sent + "; not acknowledged: " + step + " (" + why + ")"};
    }
    if (!written.notVerifiable.empty()) return {g.name, RestoreStatus::kUnverified, written.notVerifiable};
    const GroupRead back = g.read(session);
    if (!back.ok) return {g.name, RestoreStatus::kUnverified, "the read-back failed: " + back.error};
    const std::string differs = Differences(back.fields, values);
    if (!differs.empty()) return {g.name, RestoreStatus::kDiffers, differs};
    return {g.name, RestoreStatus::kVerified, ""};
}

}  // namespace kelvora::record
