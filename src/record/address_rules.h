#pragma once
#include <string>
#include <vector>

#include "link/requests_address.h"

// The rules of the inverter address table that need no page: renumbering,
// whether the logger can configure the table, duplicates, serial numbers.
namespace kelvora::address_rules {

// The logger configures its inverters' addresses itself only when each
// inverter's ARM firmware is at least this version...
constexpr uint16_t kMinConfigurableArm = 4;
// ...unless the logger is of this protocol version, which does it for all.
constexpr int kAlwaysConfigurableLogger = 5;

// One-key configuration: record i gets Modbus address i + 1, in list order.
void Renumber(std::vector<InverterAddressRecord>& list);
// Modbus addresses run to 247, so one-key configuration can number at most
// that many inverters.
constexpr size_t kMaxRenumbered = 247;

// False as soon as one record reports an ARM version below 4, unless the
// logger is version 5. A record without an ARM version (added by hand, not
// yet polled by the logger) does not count.
bool Configurable(const std::vector<InverterAddressRecord>& list, int loggerVersion);

// True when two records share a Modbus address.
bool HasDuplicateAddress(const std::vector<InverterAddressRecord>& list);

enum class SerialProblem { None, Empty, TooLong };
// A serial number must be given and fit its 16 bytes in the wire's code page
// (a text that cannot be converted does not fit either).
SerialProblem CheckSerial(const std::string& serialNumber);

// Every record takes the box number: it is one value for the whole list.
void SetBoxNumber(std::vector<InverterAddressRecord>& list, uint8_t box);

}  // namespace kelvora::address_rules
