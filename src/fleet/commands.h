#pragma once
#include <string>
#include <vector>

#include "fleet/fleet.h"

// The fleet's commands as tasks for RunFleet, each on the single-logger
// command's rules and in its words.
namespace kelvora::fleet {

// Serial number, firmware and protocol version.
LoggerTask IdentifyTask();
// One group read.
LoggerTask GetTask(const record::GroupSpec& group);
// A snapshot of every group (and these Modbus slaves) saved as DIR/SERIAL.json.
LoggerTask SnapshotTask(const std::string& dir, const std::vector<uint8_t>& modbusSlaves);
// The logger now against DIR/SERIAL.json, the groups that file holds.
LoggerTask CompareTask(const std::string& dir);
// The template's groups with the logger's own plant values over them,
// written and read back: one row per group. The plant file's serial number
// stands in for the template's: a logger it names is written without --yes
// (identity-bound groups still need it); one without a serial number in the
// plant file needs `yes`.
LoggerTask RestoreTask(const Json& templateSnapshot, const std::vector<std::string>& groups, bool yes);

// The file a logger's snapshot goes to: DIR/SERIAL.json, with any character
// of the serial number other than letters, digits, '-', '_' and '.' as '_'.
std::string SnapshotPath(const std::string& dir, const std::string& serial);

}  // namespace kelvora::fleet
