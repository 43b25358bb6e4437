#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/groups.h"

// A commissioning record: one snapshot of what the logger reports, saved as
// JSON; two snapshots (or one and the live logger) compared field by field;
// a snapshot's groups written back and read again.
namespace kelvora::record {

// The version of the file layout; a reader refuses other versions.
constexpr int kFormat = 1;
// No snapshot comes near this size (every group and all 247 Modbus slaves
// take well under 1 MiB): a larger file is refused before it is read.
constexpr size_t kMaxSnapshotBytes = 8u << 20;
// Nor does one nest deeper than a few levels.
constexpr int kMaxSnapshotDepth = 64;

struct SnapshotOptions {
    // The Modbus slaves whose four register blocks are read as well.
    std::vector<uint8_t> modbusSlaves;
    // Only these groups (by name); all fixed groups when empty.
    std::vector<std::string> groups;
    // How long a dropped link may take to come back before the groups not
    // yet read are given up.
    unsigned reconnectWaitMs = 30000;
};

// Called before each group is read with the groups done and their total;
// returning false stops the snapshot there (between groups).
using Progress = std::function<bool(size_t done, size_t total, const std::string& group)>;

// Reads every group and returns the snapshot: "format", "taken" (UTC,
// ISO 8601), "program", "logger" (address and serial number), "complete"
// (false when stopped early) and "groups", one object per group read, each
// {"ok": true, "fields": {name: {"value": v, "unit": u}}} or
// {"ok": false, "error": why}. A link that drops is waited for (as long as
// options.reconnectWaitMs), the group it cut is read again and each such gap
// is named in "link_drops" (a list of one-line texts, only when there was
// one); a logger that stays away fails each group left, by name.
Json TakeSnapshot(TarnDataLog& session, const SnapshotOptions& options = {}, const Progress& progress = {});
// The same as indented JSON text, for files and bundles.
std::string SnapshotJson(TarnDataLog& session, const SnapshotOptions& options = {});

// Nothing when `snapshot` has the layout above; otherwise the first fault, in
// one line naming it. Every key is checked: one missing, of the wrong type or
// not part of the layout is a fault; a group this program knows holds each of
// its fields and no other, each value of a type its field can hold (ranges
// are the restore's question).
std::optional<std::string> CheckSnapshot(const Json& snapshot);
// Parses (at most kMaxSnapshotDepth levels deep, a key twice in one object
// refused) and checks a snapshot's text; nothing, with `error` set, when it cannot.
std::optional<Json> ParseSnapshot(std::string_view text, std::string& error);
// Reads (a regular file of at most kMaxSnapshotBytes), parses and checks a
// snapshot file; nothing, with `error` naming the file and the cause, when it cannot.
std::optional<Json> LoadSnapshot(const std::string& path, std::string& error);
// Whether a snapshot can be saved at `path`, asked before the logger is read:
// false with `error` naming the path and the cause.
bool CanSaveSnapshot(const std::string& path, std::string& error);
// Written beside the path and renamed over it (a link there is replaced, not
// followed); false with `error` naming the path and the cause.
bool SaveSnapshot(const Json& snapshot, const std::string& path, std::string& error);

// The fields of one group of a snapshot as {name: value}; empty when the
// group is missing or failed.
Json GroupValues(const Json& snapshot, const std::string& group);

struct Difference {
    std::string group, field, a, b;  // a or b "(not read)" where that side has no value
    bool differs = true;
};
// Field by field, in group order; only differences unless `all`. Linear in
// the number of groups and fields.
std::vector<Difference> Compare(const Json& a, const Json& b, bool all = false);

enum class RestoreStatus {
    kVerified,    // written and read back equal
    kUnchanged,   // the logger already held these values: nothing sent
    kUnverified,  // written, not verifiable (why in detail)
    kDiffers,     // written, but the read-back differs (what in detail)
    kPartial,     // partly written: some requests acknowledged, then one refused or unanswered (both named)
    kRefused,     // nothing sent: a check refused it (the field in detail)
    kNotSent,     // nothing sent, for a reason other than the values (why in detail)
    kFailed,      // sent, and not acknowledged (refused by the logger, or no answer): nothing of it went through
};
const char* StatusText(RestoreStatus status);
// One word for scripts: "verified", "unchanged", "unverified", "differs",
// "partial", "refused", "not_sent", "failed".
const char* StatusCode(RestoreStatus status);
// Whether the group holds what was asked, as far as can be told (exit status 0).
bool Succeeded(RestoreStatus status);

struct GroupOutcome {
    std::string group;
    RestoreStatus status;
    std::string detail;
};

struct RestoreOptions {
    // The groups to write; never all by default.
    std::vector<std::string> groups;
    // The serial number the user confirmed for the target logger. Needed
    // (equal to the target's) for identity-bound groups, and for any group
    // when the snapshot comes from a logger with another serial number.
    std::string confirmedSerial;
};

// Writes the chosen groups in table order, each through its checked write,
// logging each request's event pair into `log` (when given), and reads each
// back. `progress` may stop between groups.
std::vector<GroupOutcome> Restore(TarnDataLog& session, const Json& snapshot, const RestoreOptions& options,
                                  const EventSink& log = {}, const Progress& progress = {});

// One group's checked write and its read-back, as Restore does it for each group.
GroupOutcome WriteAndVerify(TarnDataLog& session, const GroupSpec& group, const Json& values,
                            const EventSink& log = {});

// Why a restore of these groups needs the user's confirmation of the target
// serial number (empty when it does not).
std::string ConfirmationNeeded(TarnDataLog& session, const Json& snapshot, const std::vector<std::string>& groups);

}  // namespace kelvora::record
