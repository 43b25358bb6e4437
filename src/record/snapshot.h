#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/groups.h"

// A commissioning record: one snapshot of what the logger reports, saved as
// JSON; two snapshots (or one and the live logger) compared field by field;
// a snapshot's groups written back and read again.
namespace kelvora::record {

// The version of the file layout; a reader refuses other versions.
constexpr int kFormat = 1;

struct SnapshotOptions {
    // The Modbus slaves whose four register blocks are read as well.
    std::vector<uint8_t> modbusSlaves;
    // Only these groups (by name); all fixed groups when empty.
    std::vector<std::string> groups;
};

// Called before each group is read with the groups done and their total;
// returning false stops the snapshot there (between groups).
using Progress = std::function<bool(size_t done, size_t total, const std::string& group)>;

// Reads every group and returns the snapshot: "format", "taken" (UTC,
// ISO 8601), "program", "logger" (address and serial number), "complete"
// (false when stopped early) and "groups", one object per group read, each
// {"ok": true, "fields": {name: {"value": v, "unit": u}}} or
// {"ok": false, "error": why}.
Json TakeSnapshot(TarnDataLog& session, const SnapshotOptions& options = {}, const Progress& progress = {});
// The same as indented JSON text, for files and bundles.
std::string SnapshotJson(TarnDataLog& session, const SnapshotOptions& options = {});

// Nothing when `snapshot` has the layout above; otherwise the first fault, in one line.
std::optional<std::string> CheckSnapshot(const Json& snapshot);
// Reads and checks a snapshot file; nothing, with `error` set, when it cannot.
std::optional<Json> LoadSnapshot(const std::string& path, std::string& error);
bool SaveSnapshot(const Json& snapshot, const std::string& path, std::string& error);

// The fields of one group of a snapshot as {name: value}; empty when the
// group is missing or failed.
Json GroupValues(const Json& snapshot, const std::string& group);

struct Difference {
    std::string group, field, a, b;  // a or b "(not read)" where that side has no value
    bool differs = true;
};
// Field by field, in group order; only differences unless `all`.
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
