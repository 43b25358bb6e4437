#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/frame.h"

namespace kelvora {

class TarnDataLog;

// One inverter of the logger's address table.
struct InverterAddressRecord {
    std::string serialNumber;  // at most 16 bytes in the wire's code page
    uint8_t modbusAddress = 0;
    uint8_t boxNumber = 0;     // one value for the whole list
    uint16_t secondValue = 0;  // precedes the ARM version in the logger's record; kept, never shown
    // As the logger reports it; none for a record added by hand, which the
    // logger has not polled yet.
    std::optional<uint16_t> armVersion;
    bool operator==(const InverterAddressRecord&) const = default;
};

// Acquisition and upgrade options of the logger, 0 or 1 each, in wire order.
enum AcquisitionOption : size_t { kFastAcquisition, kTimedUpgrade, kPointTable104, kTimeSyncIp };

// The inverter address page's data; reached as session.Store<AddressData>().
// The list is the page's working copy: it changes by hand and by a
// successful GetInverterAddressList, and reaches the logger only through
// SetInverterAddressList.
struct AddressData {
    std::vector<InverterAddressRecord> addressList;
    std::array<uint8_t, 4> acquisitionOptions{};
};

namespace address {
// The record count travels in one byte.
constexpr size_t kMaxRecords = 255;
constexpr size_t kSerialBytes = 16;

// The serial number in the wire's code page; nullopt when it cannot be
// converted or does not fit its 16 bytes.
std::optional<std::string> SerialOnWire(const std::string& serialNumber);
}  // namespace address

// Count, the first record's box number (0 for an empty list), then per
// record 16 bytes of serial number, zero-padded, and the Modbus address.
// nullopt when the list has more than 255 records or a serial number does
// not fit: nothing different from the list may be sent.
std::optional<Bytes> BuildSetInverterAddressList(const std::vector<InverterAddressRecord>& records);
Bytes BuildGetInverterAddressList();
// Four option bytes, each 1 or 0, then sixteen 0xFF.
Bytes BuildSetAcquisitionOptions(const std::array<uint8_t, 4>& options);
Bytes BuildGetAcquisitionOptions();

// 0 success, -1 failure (also when the list cannot be built: nothing is sent).
int SetInverterAddressList(TarnDataLog& session, const std::vector<InverterAddressRecord>& records);
// Replaces the session's address list on success only: a failed read keeps
// the list the user was working on.
int GetInverterAddressList(TarnDataLog& session);
int SetAcquisitionOptions(TarnDataLog& session, const std::array<uint8_t, 4>& options);
int GetAcquisitionOptions(TarnDataLog& session);

}  // namespace kelvora
