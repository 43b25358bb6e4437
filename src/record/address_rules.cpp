/*
 * Address-table rules on a plain record list: renumbering in list order, the gate on logger and
 * ARM versions, duplicate detection by Modbus address, serial checks through
 * address::SerialOnWire, and one box number for every record.
 */
#include "record/address_rules.h"

#include <set>

namespace kelvora::address_rules {

void Renumber(std::vector<InverterAddressRecord>& list) {
    // Record 0 gets address 1, record 1 gets 2, and so on; the index is cast to uint8_t.
    for (size_t i = 0; i < list.size(); ++i) list[i].modbusAddress = static_cast<uint8_t>(i + 1);
}

bool Configurable(const std::vector<InverterAddressRecord>& list, int loggerVersion) {
    // Logger version 5 short-circuits the ARM check, and an empty list is configurable too.
    if (loggerVersion == kAlwaysConfigurableLogger) return true;
    for (const InverterAddressRecord& r : list)
        if (r.armVersion && *r.armVersion < kMinConfigurableArm) return false;
    return true;
}

bool HasDuplicateAddress(const std::vector<InverterAddressRecord>& list) {
    // insert reports false for an address already seen; an empty list has no duplicates.
    std::set<uint8_t> seen;
    for (const InverterAddressRecord& r : list)
        if (!seen.insert(r.modbusAddress).second) return true;
    return false;
}

SerialProblem CheckSerial(const std::string& serialNumber) {
    // Empty is checked first, so an empty serial reports Empty rather than TooLong.
    if (serialNumber.empty()) return SerialProblem::Empty;
    if (!address::SerialOnWire(serialNumber)) return SerialProblem::TooLong;
    return SerialProblem::None;
}

void SetBoxNumber(std::vector<InverterAddressRecord>& list, uint8_t box) {
    for (InverterAddressRecord& r : list) r.boxNumber = box;
}

}  // namespace kelvora::address_rules
