/*
 * Takes, checks, loads, saves, compares and restores snapshots of a logger's settings as JSON
 * documents. TakeSnapshot reads each chosen group through the session, waiting for a dropped link
 * and reading a cut group again, and records every group either as ok with its fields and units or
 * as failed with an error. ParseSnapshot builds the document with a SAX builder that bounds
 * nesting and refuses duplicate keys, then CheckSnapshot checks the layout group by group;
 * LoadSnapshot and SaveSnapshot wrap these with the platform's file calls. Compare lines two
 * snapshots up group by group and field by field. Restore decides for each group whether it may be
 * written, and WriteAndVerify writes only what differs and reads it back to grade the outcome.
 */
#include "record/snapshot.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "link/TarnDataLog.h"
#include "link/text_format.h"
#include "platform/files.h"
#include "platform/process.h"
#include "version.h"

namespace kelvora::record {

namespace {

// The current UTC time to the second as "YYYY-MM-DDTHH:MM:SSZ", the form stored under "taken".
std::string UtcNow() {
    using namespace std::chrono;
    // Truncated to whole seconds first, so the time of day split below has no fraction to print.
    const auto now = floor<seconds>(system_clock::now());
    // Midnight of the UTC day; `now - day` is then the time since midnight, which hh_mm_ss splits
    // into hours, minutes and seconds.
    const auto day = floor<days>(now);
    const year_month_day ymd{day};
    const hh_mm_ss time{now - day};
    return FormatText("%04d-%02u-%02uT%02d:%02d:%02dZ", int{ymd.year()}, unsigned{ymd.month()}, unsigned{ymd.day()},
                      static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
}

// The groups a snapshot reads: the table's groups in table order (not the order of
// options.groups), all of them when options.groups is empty, then one group per Modbus slave in
// the options' order. A name in options.groups that the table lacks adds nothing here.
std::vector<GroupSpec> SnapshotGroups(const SnapshotOptions& options) {
    std::vector<GroupSpec> groups;
    for (const GroupSpec& g : Groups())
        if (options.groups.empty() || std::ranges::find(options.groups, g.name) != options.groups.end())
            groups.push_back(g);
    for (uint8_t slave : options.modbusSlaves) groups.push_back(ModbusSlaveGroup(slave));
    return groups;
}

// Pairs each value with its unit, in the spec's field order. A field the read did not return is
// left out, and a returned name the spec does not list is dropped. Example: a spec field "a" with
// unit "V" and values {"a": 5} give {"a": {"value": 5, "unit": "V"}}.
Json Described(const GroupSpec& group, const Json& values) {
    Json fields = Json::object();
    for (const FieldSpec& f : group.fields) {
        const auto value = values.find(f.name);
        if (value == values.end()) continue;
        fields[f.name] = Json{{"value", *value}, {"unit", f.unit}};
    }
    return fields;
}

// ---------------------------------------------------------------- reading a file

// Builds the document as the parser reads it, in one pass: no deeper than
// kMaxSnapshotDepth (the parser itself never recurses; this keeps what is
// built, and every walk over it, shallow) and no key twice in one object.
// An object's members are gathered in a plain list and become the ordered
// object once it is closed: an ordered object's insert searches every key
// before it, and growing it copies its members whole, both quadratic in a
// file of many keys.
class SnapshotBuilder final : public nlohmann::json_sax<Json> {
public:
    // The finished document; meaningful only when sax_parse returned true and `error` stayed
    // empty.
    Json root;
    // The first reason a callback refused the text; empty while nothing was refused.
    std::string error;

    // Every scalar callback hands its value to Put, which places it by the innermost open
    // container; returning false from any callback makes sax_parse stop and return false.
    bool null() override { return Put(Json(nullptr)); }
    bool boolean(bool value) override { return Put(Json(value)); }
    bool number_integer(number_integer_t value) override { return Put(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Put(Json(value)); }
    bool number_float(number_float_t value, const string_t& text) override {
        // 1e999 would read as infinity and save as null.
        if (!std::isfinite(value)) return Fail("the number " + text + " is out of range");
        return Put(Json(value));
    }
    // The parser does not use the string after this callback, so it is moved rather than copied.
    bool string(string_t& value) override { return Put(Json(std::move(value))); }
    // Only binary input formats produce this callback; refusing it keeps a byte array out of the
    // document.
    bool binary(binary_t&) override { return Fail("binary values are no JSON text"); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    // The members gathered in `o` move straight into the ordered object's storage with
    // emplace_back, which appends without the key search an insert would make; key() has already
    // refused duplicates.
    bool end_object() override {
        Open_& o = open_.back();
        Json object(Json::value_t::object);
        auto& members = object.get_ref<Json::object_t&>();
        members.reserve(o.members.size());
        for (auto& [name, value] : o.members) members.emplace_back(std::move(name), std::move(value));
        // Popped only after the members have moved out, since `o` refers to this element; Put then
        // targets the enclosing container, or the root.
        open_.pop_back();
        return Put(std::move(object));
    }
    // The elements already form an array_t, so the array value is built by moving them in whole.
    bool end_array() override {
        Json array(std::move(open_.back().elements));
        open_.pop_back();
        return Put(std::move(array));
    }
    // Each object keeps a hash set of its keys, so the duplicate test costs no scan of the earlier
    // members. The member starts with a null placeholder that the next value callback overwrites
    // through members.back().
    bool key(string_t& name) override {
        Open_& o = open_.back();
        if (!o.keys.insert(name).second) return Fail("the key \"" + name + "\" stands twice in one object");
        o.members.emplace_back(std::move(name), Json());
        return true;
    }
    // The message handed on drops the "[json.exception...] " tag; ParseSnapshot relies on the rest
    // starting with "parse error" or "syntax error" to call the input no JSON. Without a "] " the
    // whole message is kept.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        // "[json.exception.parse_error.101] parse error at line 1, ..." without its tag.
        std::string what = e.what();
        const size_t tag = what.find("] ");
        return Fail(tag == std::string::npos ? what : what.substr(tag + 2));
    }

private:
    // One container being read: `object` tells Put whether a value fills the last member or is
    // appended as an element.
    struct Open_ {
        bool object = false;
        std::vector<std::pair<std::string, Json>> members;  // an object's, the last one waiting for its value
        Json::array_t elements;                             // an array's
        // Copies of this object's keys, used only for the duplicate test.
        std::unordered_set<std::string> keys;
    };

    // Keeps only the first reason given and always answers false, so the parse stops at the
    // callback that called it.
    bool Fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }
    // With no container open the value is the whole document; inside an object it fills the member
    // opened by the last key; inside an array it is appended.
    bool Put(Json&& value) {
        if (open_.empty())
            root = std::move(value);
        else if (open_.back().object)
            open_.back().members.back().second = std::move(value);
        else
            open_.back().elements.push_back(std::move(value));
        return true;
    }
    // Depth is the number of containers open. Once kMaxSnapshotDepth are open, another is refused;
    // were the limit 2, "[[1]]" would pass and "[[[1]]]" would fail at its third bracket.
    bool Open(bool object) {
        if (open_.size() >= static_cast<size_t>(kMaxSnapshotDepth))
            return Fail("nested deeper than " + std::to_string(kMaxSnapshotDepth) + " levels");
        // emplace_back returns the new element, so its kind is set in the same step.
        open_.emplace_back().object = object;
        return true;
    }

    // The containers being read, outermost first.
    std::vector<Open_> open_;
};

// ---------------------------------------------------------------- the layout

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Null for a value that is no object or lacks the key, so callers can probe any value without
// checking its type first.
const Json* Member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The first key of `object` that the layout does not know.
std::optional<std::string> UnknownKey(const Json& object, std::initializer_list<std::string_view> known) {
    // Expects an object (get_ref throws otherwise); every caller here checks that first. The known
    // names are searched in turn, and the first unknown key in file order is returned.
    for (const auto& [key, value] : object.get_ref<const Json::object_t&>())
        if (std::ranges::find(known, std::string_view(key)) == known.end()) return key;
    return std::nullopt;
}

// What a read can have stored for a field of this kind (a number field may
// hold the logger's text when that was no number); ranges are not checked here.
std::optional<std::string> StoredKindFault(const FieldSpec& f, const Json& v) {
    // Accepts a number, or anything TextBytes yields bytes for, the form a read stores when the
    // logger's answer was no number.
    auto numberOrText = [](const Json& e) { return e.is_number() || TextBytes(e).has_value(); };
    // A value this logger does not report is recorded as null.
    if (v.is_null() && f.unreported) return std::nullopt;
    switch (f.kind) {
        case FieldKind::kWhole:
        case FieldKind::kDecimal:
            if (!numberOrText(v)) return "must be a number";
            return std::nullopt;
        case FieldKind::kSwitch:
            if (!v.is_boolean()) return "must be true or false";
            return std::nullopt;
        case FieldKind::kText:
            if (!TextBytes(v)) return "must be a text";
            return std::nullopt;
        case FieldKind::kWholeList:
        case FieldKind::kDecimalList:
            // A zero count means the field has no fixed length, and any list length is taken.
            if (!v.is_array()) return "must be a list of numbers";
            // A read gives the whole block or fails: the count is part of the layout.
            if (f.count && v.size() != f.count) return "must be a list of " + std::to_string(f.count) + " numbers";
            for (size_t i = 0; i < v.size(); ++i)
                if (!numberOrText(v[i])) return "entry " + std::to_string(i + 1) + " must be a number";
            return std::nullopt;
        case FieldKind::kInverters:
            if (!v.is_array()) return "must be a list of inverters";
            for (size_t i = 0; i < v.size(); ++i) {
                const Json& e = v[i];
                const std::string entry = "entry " + std::to_string(i + 1);
                if (!e.is_object()) return entry + " must be an object";
                // Unknown keys are checked before the two required ones, so an entry with a
                // misspelt key is reported by that key rather than as missing a member.
                if (auto extra = UnknownKey(e, {"serial_number", "modbus_address"}))
                    return entry + " holds an unknown key " + Quoted(*extra);
                const Json* serial = Member(e, "serial_number");
                const Json* address = Member(e, "modbus_address");
                if (!serial) return entry + " has no serial_number";
                if (!TextBytes(*serial)) return entry + ": serial_number must be a text";
                if (!address) return entry + " has no modbus_address";
                // Integers, signed or unsigned, pass; a value such as 1.0 parses as a float and is
                // refused.
                if (!address->is_number_integer()) return entry + ": modbus_address must be a whole number";
            }
            return std::nullopt;
    }
    // Reached only for a kind value outside the enumerators, which passes unchecked.
    return std::nullopt;
}

// A failed group must hold exactly "ok": false and a text "error". An ok group must hold exactly
// "ok": true and an object "fields" whose entries each hold exactly a value and a text unit. The
// first fault found is returned.
std::optional<std::string> GroupFault(const std::string& name, const Json& group) {
    if (!group.is_object()) return "group " + name + " must be an object";
    const Json* ok = Member(group, "ok");
    if (!ok || !ok->is_boolean()) return "group " + name + " has no \"ok\"";
    if (!ok->get<bool>()) {
        // Tested before the unknown-key check, so a failed group carrying fields gets this plainer
        // message.
        if (Member(group, "fields")) return "failed group " + name + " holds values";
        const Json* error = Member(group, "error");
        if (!error || !error->is_string()) return "failed group " + name + " has no error";
        if (auto extra = UnknownKey(group, {"ok", "error"}))
            return "group " + name + " holds an unknown key " + Quoted(*extra);
        return std::nullopt;
    }
    const Json* fields = Member(group, "fields");
    if (!fields || !fields->is_object()) return "group " + name + " has no fields";
    if (auto extra = UnknownKey(group, {"ok", "fields"}))
        return "group " + name + " holds an unknown key " + Quoted(*extra);
    // For a name GroupByName does not know, only the shape of each entry is checked, and any field
    // names and values pass.
    const std::optional<GroupSpec> known = GroupByName(name);
    size_t knownFields = 0;
    for (const auto& [field, entry] : fields->get_ref<const Json::object_t&>()) {
        const std::string where = "field " + name + "." + field;
        const Json* value = Member(entry, "value");
        const Json* unit = Member(entry, "unit");
        if (!value || !unit || !unit->is_string()) return where + " needs a value and a unit";
        if (auto extra = UnknownKey(entry, {"value", "unit"})) return where + " holds an unknown key " + Quoted(*extra);
        // An unknown group's fields are neither counted nor checked against a spec.
        if (!known) continue;
        const FieldSpec* spec = FindField(*known, field);
        if (!spec) return where + " is no field of group " + name;
        if (auto wrong = StoredKindFault(*spec, *value)) return where + " " + *wrong;
        // Duplicates were refused at parse time and a field outside the spec returns early, so
        // this count equals the spec's size exactly when every field is present; the scan for the
        // missing one below runs only when it falls short.
        ++knownFields;
    }
    // A group this program knows holds every field of it; whether each
    // value fits is the restore's question, group by group.
    if (known && knownFields < known->fields.size())
        for (const FieldSpec& f : known->fields)
            if (!Member(*fields, f.name)) return "field " + name + "." + f.name + " is missing";
    return std::nullopt;
}

// ---------------------------------------------------------------- comparing

using Index = std::unordered_map<std::string_view, const Json*>;

// The members of an object by name (nothing for anything else).
Index Members(const Json* object) {
    // The index holds views into the object's keys and pointers to its values, valid only while
    // that object lives unchanged.
    Index index;
    if (!object || !object->is_object()) return index;
    index.reserve(object->size());
    for (const auto& [key, value] : object->get_ref<const Json::object_t&>()) index.emplace(key, &value);
    return index;
}

const Json* Find(const Index& index, std::string_view key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

// True only for an "ok" that is the boolean true; an absent group or a malformed "ok" reads as not
// ok.
bool ReadOk(const Json* group) {
    const Json* ok = group ? Member(*group, "ok") : nullptr;
    return ok && ok->is_boolean() && ok->get<bool>();
}

// A group's values in file order, and by name.
struct GroupSide {
    std::vector<std::pair<std::string_view, const Json*>> order;
    Index byName;
};

// Empty for an absent, failed or malformed group; an entry without "value" is skipped. The views
// point into `group`.
GroupSide ValuesOf(const Json* group) {
    GroupSide side;
    if (!ReadOk(group)) return side;
    const Json* fields = Member(*group, "fields");
    if (!fields || !fields->is_object()) return side;
    for (const auto& [name, entry] : fields->get_ref<const Json::object_t&>()) {
        const Json* value = Member(entry, "value");
        if (!value) continue;
        side.order.emplace_back(name, value);
        side.byName.emplace(name, value);
    }
    return side;
}

// The text shown in place of a missing value: "(read failed)" for a group present as an object but
// not ok; "(not read)" for an absent or non-object group, and also for a field absent from an ok
// group.
std::string Why(const Json* group) {
    if (!group || !group->is_object()) return "(not read)";
    if (!ReadOk(group)) return "(read failed)";
    return "(not read)";
}

// ---------------------------------------------------------------- a dropped link

// Waits until the link is back to the logger the snapshot began with; the
// reason when it does not come back in time (or another logger answers), or
// when `progress` says stop.
std::optional<std::string> WaitForLink(TarnDataLog& session, const std::string& serial, unsigned waitMs,
                                       const std::function<bool()>& keepWaiting) {
    // One deadline for the whole wait, taken from the platform's tick count in milliseconds.
    const uint64_t end = platform::TickCount() + waitMs;
    for (;;) {
        // A link that is up but has not yet reported a serial number is still waited for.
        if (session.GetConnectionState() == kConnected && !session.SerialNumber().empty()) {
            if (session.SerialNumber() == serial) return std::nullopt;
            return "after the link dropped, another logger (" + ShownText(session.SerialNumber()) + ") answered";
        }
        if (platform::TickCount() >= end)
            return FormatText("the link dropped and the logger did not come back within %u s", (waitMs + 999) / 1000);
        // The caller's check is asked about every 20 ms; returning false ends the wait with this
        // reason.
        if (keepWaiting && !keepWaiting()) return std::string("stopped while waiting for the link to come back");
        platform::SleepMs(20);
    }
}

}  // namespace

// The serial number read here at the start is both recorded under "logger" and the one WaitForLink
// demands after a drop. "complete" stays true unless progress stops the run.
Json TakeSnapshot(TarnDataLog& session, const SnapshotOptions& options, const Progress& progress) {
    Json out = Json::object();
    out["format"] = kFormat;
    out["taken"] = UtcNow();
    out["program"] = std::string("Kelvora ") + kVersion;
    const std::string serial = session.SerialNumber();
    out["logger"] = Json{{"address", ShownText(session.IpAddress() + ":" + std::to_string(session.Port()))},
                         {"serial_number", ShownText(serial)}};
    out["complete"] = true;
    out["groups"] = Json::object();
    Json drops = Json::array();
    // A link that was up at the start and drops is waited for; one that was
    // never up fails each group at once, as it always did.
    const bool linked = session.GetConnectionState() == kConnected;
    // Once set, no later group is read: the retry loop does not run, and each group left is
    // recorded as failed with this reason.
    std::optional<std::string> away;  // why the groups left are not read
    const std::vector<GroupSpec> groups = SnapshotGroups(options);
    for (size_t i = 0; i < groups.size(); ++i) {
        const GroupSpec& g = groups[i];
        // A false from progress stops before this group; groups not reached are absent from
        // "groups", and "complete" turns false.
        if (progress && !progress(i, groups.size(), g.name)) {
            out["complete"] = false;
            break;
        }
        // A group the logger does not offer is left out entirely rather than recorded as failed.
        if (g.offered && !g.offered(session)) continue;
        GroupRead read{false, Json::object(), ""};
        bool cut = false;  // the last attempt was cut by a drop (and is noted already)
        // At most three reads (attempts 0, 1 and 2). A failed read is repeated only when the link
        // was up at the start and its generation changed during the read. Example: the generation
        // goes from 4 to 5 during a failed read; the drop is noted, the next pass waits for the
        // link and reads again.
        for (int attempt = 0; !away; ++attempt) {
            if (linked && session.GetConnectionState() != kConnected) {
                away = WaitForLink(session, serial, options.reconnectWaitMs,
                                   [&] { return !progress || progress(i, groups.size(), g.name); });
                if (away) break;
                // Skipped after a cut read, whose drop was already noted, so one drop gives one
                // note.
                if (!cut) drops.push_back(g.name + ": the link was down before this group; read once it was back");
            }
            // Captured before the read, so a reconnect during it shows as a changed generation
            // afterwards.
            const uint64_t generation = session.LinkGeneration();
            read = g.read(session);
            if (read.ok || !linked || session.LinkGeneration() == generation || attempt == 2) break;
            cut = true;
            drops.push_back(g.name + ": the link dropped during the read; read again once it was back");
        }
        // Replaces whatever the last attempt left, so the group's error is the reason the wait
        // ended.
        if (away) read = {false, Json::object(), *away};
        if (read.ok)
            out["groups"][g.name] = Json{{"ok", true}, {"fields", Described(g, read.fields)}};
        else
            out["groups"][g.name] = Json{{"ok", false}, {"error", ShownText(read.error)}};
    }
    // "link_drops" is written only when something was noted; CheckSnapshot accepts its absence.
    if (!drops.empty()) out["link_drops"] = std::move(drops);
    // A last call with the index equal to the count and an empty name signals the end; it is not
    // made after a stop.
    if (progress && out["complete"].get<bool>()) progress(groups.size(), groups.size(), "");
    return out;
}

std::string SnapshotJson(TarnDataLog& session, const SnapshotOptions& options) {
    // The replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing, and
    // ensure_ascii is off, so other non-ASCII text is written as it stands.
    return TakeSnapshot(session, options).dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The checks run in a fixed order (top-level keys, format, texts, complete, logger, link_drops,
// groups), and only the first fault is returned.
std::optional<std::string> CheckSnapshot(const Json& s) {
    if (!s.is_object()) return "a snapshot is a JSON object";
    if (auto extra = UnknownKey(s, {"format", "taken", "program", "logger", "complete", "groups", "link_drops"}))
        return "the snapshot holds an unknown key " + Quoted(*extra);
    const Json* format = Member(s, "format");
    if (!format || !format->is_number_integer()) return "\"format\" is missing";
    // The version must equal kFormat exactly; dump() shows the stored number as the message's
    // first word.
    if (format->get<int64_t>() != kFormat)
        return "format " + format->dump() + " is not " + std::to_string(kFormat) + ", which this program reads";
    for (const char* key : {"taken", "program"}) {
        const Json* text = Member(s, key);
        if (!text) return Quoted(key) + " is missing";
        if (!text->is_string()) return Quoted(key) + " must be a text";
    }
    const Json* complete = Member(s, "complete");
    if (!complete) return "\"complete\" is missing";
    if (!complete->is_boolean()) return "\"complete\" must be true or false";
    const Json* logger = Member(s, "logger");
    if (!logger || !logger->is_object()) return "\"logger\" with its \"serial_number\" is missing";
    for (const char* key : {"serial_number", "address"}) {
        const Json* text = Member(*logger, key);
        if (!text) return "\"logger\" with its " + Quoted(key) + " is missing";
        if (!text->is_string()) return "logger." + std::string(key) + " must be a text";
    }
    if (auto extra = UnknownKey(*logger, {"serial_number", "address"}))
        return "\"logger\" holds an unknown key " + Quoted(*extra);
    if (const Json* drops = Member(s, "link_drops")) {
        if (!drops->is_array()) return "\"link_drops\" must be a list of texts";
        for (const Json& d : *drops)
            if (!d.is_string()) return "\"link_drops\" must be a list of texts";
    }
    const Json* groups = Member(s, "groups");
    if (!groups || !groups->is_object()) return "\"groups\" is missing";
    for (const auto& [name, group] : groups->get_ref<const Json::object_t&>())
        if (auto fault = GroupFault(name, group)) return fault;
    return std::nullopt;
}

// The builder's error decides the message: a refusal by the parser reads "no JSON: parse error at
// line ...", a refusal by the builder (too deep, a repeated key, a number out of range) stands
// alone, and a failure with no message at all reads "no JSON: not JSON".
std::optional<Json> ParseSnapshot(std::string_view text, std::string& error) {
    SnapshotBuilder builder;
    if (!Json::sax_parse(text.begin(), text.end(), &builder) || !builder.error.empty()) {
        // What the parser refused is no JSON; what the builder refused is too deep or ambiguous.
        const bool syntax = builder.error.starts_with("parse error") || builder.error.starts_with("syntax error");
        error = (syntax || builder.error.empty() ? "no JSON: " : "") +
                (builder.error.empty() ? std::string("not JSON") : builder.error);
        return std::nullopt;
    }
    // Only a document that parsed in full has its layout checked.
    if (auto wrong = CheckSnapshot(builder.root)) {
        error = *wrong;
        return std::nullopt;
    }
    // The root is moved out; the builder is discarded on return.
    return std::move(builder.root);
}

std::optional<Json> LoadSnapshot(const std::string& path, std::string& error) {
    // Through the platform, so a path outside the ANSI code page opens on Windows too.
    std::string bytes;
    // ReadInputFile returns an errno-style code, zero on success, and refuses a file over
    // kMaxSnapshotBytes with EFBIG.
    if (const int e = platform::ReadInputFile(path, kMaxSnapshotBytes, &bytes)) {
        if (e == EFBIG)
            error = "cannot open " + path + ": larger than " + std::to_string(kMaxSnapshotBytes >> 20) +
                    " MiB, which no snapshot is";
        else if (e == EINVAL)
            error = "cannot open " + path + ": not a regular file";
        else
            error = "cannot open " + path + ": " + platform::ErrorText(e);
        return std::nullopt;
    }
    auto s = ParseSnapshot(bytes, error);
    // "no JSON: ..." becomes "<path> is no JSON: ..."; any other message becomes "<path>: ...".
    if (!s) error = path + (error.starts_with("no JSON") ? " is " : ": ") + error;
    return s;
}

namespace {

// Turns an errno-style code from the platform's output calls into a message naming the path.
std::string OutputError(const std::string& path, int e) {
    if (e == EISDIR) return "cannot write " + path + ": it is a directory";
    if (e == EINVAL) return "cannot write " + path + ": something other than a file stands there";
    return "cannot write " + path + ": " + platform::ErrorText(e);
}

}  // namespace

// Checks only whether the path could take a file; nothing is written.
bool CanSaveSnapshot(const std::string& path, std::string& error) {
    if (const int e = platform::CheckOutputPath(path)) {
        error = OutputError(path, e);
        return false;
    }
    return true;
}

bool SaveSnapshot(const Json& snapshot, const std::string& path, std::string& error) {
    std::string text;
    try {
        // dump(2) uses the strict handler, which throws type_error on a text that is not valid
        // UTF-8.
        text = snapshot.dump(2) + "\n";
    } catch (const Json::type_error& e) {
        // Logger texts are kept as bytes by every read; this is a last guard.
        error = "cannot write " + path + ": a text in the snapshot is no UTF-8 (" + e.what() + ")";
        return false;
    }
    // Written beside the target, then moved over it (on every system, never
    // removing the old one first): a failed write leaves an earlier snapshot
    // of the same name whole.
    if (const int e = platform::WriteOutputFile(path, text)) {
        error = OutputError(path, e);
        return false;
    }
    return true;
}

// A plain name-to-value object of one group, in file order, with the units dropped and the values
// copied; empty for an absent, failed or malformed group.
Json GroupValues(const Json& snapshot, const std::string& group) {
    Json values = Json::object();
    const Json* groups = Member(snapshot, "groups");
    const GroupSide side = ValuesOf(groups ? Member(*groups, group) : nullptr);
    // Names are unique in a group: appended, without a search for each.
    auto& members = values.get_ref<Json::object_t&>();
    // Appended straight to the ordered object's storage, skipping the key search an insert would
    // make.
    for (const auto& [name, value] : side.order) members.emplace_back(std::string(name), *value);
    return values;
}

// One row for each group or field that differs; with `all` set, a row for every one, each marked
// whether it differs.
std::vector<Difference> Compare(const Json& a, const Json& b, bool all) {
    std::vector<Difference> out;
    const Index groupsA = Members(Member(a, "groups")), groupsB = Members(Member(b, "groups"));
    // The groups in the order the table gives them, then the Modbus slaves
    // and any group this program does not know, as they stand in the files.
    std::vector<std::string_view> order;
    std::unordered_set<std::string_view> seen;
    // Adds each group name once, keeping the first place it was seen.
    auto add = [&](std::string_view name) {
        if (seen.insert(name).second) order.push_back(name);
    };
    for (const GroupSpec& g : Groups())
        if (Find(groupsA, g.name) || Find(groupsB, g.name)) add(g.name);
    // After the table's groups come the names of `a`, then those only in `b`, each in file order.
    for (const Json* s : {&a, &b})
        if (const Json* groups = Member(*s, "groups"); groups && groups->is_object())
            for (const auto& [name, group] : groups->get_ref<const Json::object_t&>()) add(name);

    for (const std::string_view group : order) {
        const Json* ga = Find(groupsA, group);
        const Json* gb = Find(groupsB, group);
        const GroupSide va = ValuesOf(ga), vb = ValuesOf(gb);
        if (va.order.empty() && vb.order.empty()) {
            // Neither side has values: one line for the group, a difference
            // when only one side failed.
            const bool same = (ga && ga->is_object()) == (gb && gb->is_object()) && ReadOk(ga) == ReadOk(gb);
            if (!same || all) out.push_back({std::string(group), "", Why(ga), Why(gb), !same});
            continue;
        }
        std::vector<std::string_view> names;
        std::unordered_set<std::string_view> named;
        auto name = [&](std::string_view n) {
            if (named.insert(n).second) names.push_back(n);
        };
        // Fields follow the spec's order when the group is known, then any extra names from `a`,
        // then from `b`.
        if (const GroupSpec* spec = FindGroup(group)) {
            for (const FieldSpec& f : spec->fields) name(f.name);
        } else if (auto slave = GroupByName(group)) {
            for (const FieldSpec& f : slave->fields) name(f.name);
        }
        for (const GroupSide* side : {&va, &vb})
            for (const auto& [n, value] : side->order) name(n);
        for (const std::string_view field : names) {
            const Json* x = Find(va.byName, field);
            const Json* y = Find(vb.byName, field);
            // Present on one side only, or present on both with values SameValue does not match.
            // Example: a field only in `a` differs, and its `b` side shows Why(gb).
            const bool differs = !x != !y || (x && !SameValue(*x, *y));
            if (!differs && !all) continue;
            out.push_back({std::string(group), std::string(field), x ? ValueText(*x) : Why(ga),
                           y ? ValueText(*y) : Why(gb), differs});
        }
    }
    return out;
}

// Words for a status as shown to a person; StatusCode below gives the short codes. Both return an
// empty text for a value outside the enumerators.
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

// A group written but not verifiable counts as success; partial, differing, refused, unsent and
// failed groups do not.
bool Succeeded(RestoreStatus status) {
    return status == RestoreStatus::kVerified || status == RestoreStatus::kUnchanged ||
           status == RestoreStatus::kUnverified;
}

// Empty when nothing needs confirming; otherwise each reason, joined by "; ". A group FindGroup
// does not know never adds a reason here.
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

// One outcome per group: first every requested name GroupByName does not know (refused), then the
// table's groups in table order, then the other known names in the order requested. Writing
// requires the current serial to equal the snapshot's, or options.confirmedSerial to equal the
// current one.
std::vector<GroupOutcome> Restore(TarnDataLog& session, const Json& snapshot, const RestoreOptions& options,
                                  const EventSink& log, const Progress& progress) {
    std::vector<GroupOutcome> out;
    const std::string target = session.SerialNumber();
    const std::string source = snapshot["logger"].value("serial_number", "");
    // An empty serial (no logger) is never confirmed, even when confirmedSerial is empty too.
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
        // A stop marks this group and every later one as not sent, so each chosen group still gets
        // a line.
        if (progress && !progress(i, chosen.size(), g.name)) {
            for (size_t k = i; k < chosen.size(); ++k)
                out.push_back({chosen[k].name, RestoreStatus::kNotSent, "stopped before this group"});
            break;
        }
        auto refuse = [&](std::string why) { out.push_back({g.name, RestoreStatus::kRefused, std::move(why)}); };
        auto notSent = [&](std::string why) { out.push_back({g.name, RestoreStatus::kNotSent, std::move(why)}); };
        // The checks run again for every group, so each gets its own outcome line; the link check
        // last of all, because writing an earlier group can drop the link.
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
        // Only the values are passed on; units are not part of a write.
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

// The names joined with ", "; empty for an empty list.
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

// The order matters: refusals that need no logger come first, then a read of what the logger
// holds, then the write, then a read-back. A read that fails while the link stays up does not stop
// the write.
GroupOutcome WriteAndVerify(TarnDataLog& session, const GroupSpec& g, const Json& values, const EventSink& log) {
    if (!g.write) return {g.name, RestoreStatus::kRefused, "the logger offers no write for this group"};
    if (auto wrong = CheckFields(g, values)) return {g.name, RestoreStatus::kRefused, *wrong};
    if (session.GetConnectionState() != kConnected)
        return {g.name, RestoreStatus::kNotSent, "the link to the logger is down"};
    // A group the logger already holds is not written at all: some writes
    // restart a link or act on the plant at once.
    const GroupRead now = g.read(session);
    // Equal already: nothing is sent, and the group counts as unchanged.
    if (now.ok && Differences(now.fields, values).empty()) return {g.name, RestoreStatus::kUnchanged, ""};
    if (!now.ok && session.GetConnectionState() != kConnected)
        return {g.name, RestoreStatus::kNotSent, "the link was lost before this group (" + now.error + ")"};

    // The write reports which steps were acknowledged, whether it refused, its result code, the
    // failing step and any reason it cannot be verified.
    const WriteResult written = g.write(session, values, log);
    const std::string sent = Joined(written.acknowledged);
    // A refusal after some acknowledged steps is partial; with none acknowledged it is a plain
    // refusal.
    if (written.refused) {
        if (sent.empty()) return {g.name, RestoreStatus::kRefused, written.reason};
        return {g.name, RestoreStatus::kPartial, "sent: " + sent + "; not sent: " + written.reason};
    }
    if (written.result != 0) {
        // LastExchange is read at once, before any other exchange could replace it, and tells
        // whether the failing step went out.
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
        // The step went out but was not acknowledged: failed when nothing earlier was
        // acknowledged, partial when something was.
        const std::string why = Unacknowledged(report);
        if (sent.empty()) return {g.name, RestoreStatus::kFailed, step + ": " + why};
        return {g.name, RestoreStatus::kPartial, "sent: " + sent + "; not acknowledged: " + step + " (" + why + ")"};
    }
    // A group whose write says it cannot be verified is not read back at all.
    if (!written.notVerifiable.empty()) return {g.name, RestoreStatus::kUnverified, written.notVerifiable};
    const GroupRead back = g.read(session);
    if (!back.ok) return {g.name, RestoreStatus::kUnverified, "the read-back failed: " + back.error};
    // The read-back is held to the same test as the read before the write, so a value the logger
    // changed or clamped shows as differing.
    const std::string differs = Differences(back.fields, values);
    if (!differs.empty()) return {g.name, RestoreStatus::kDiffers, differs};
    return {g.name, RestoreStatus::kVerified, ""};
}

}  // namespace kelvora::record
