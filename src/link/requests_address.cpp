// The inverter address page's requests: the address table, the acquisition
// options, and the decoders of their answers.
#include "link/requests_address.h"

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/function_codes.h"
#include "platform/codepage.h"

namespace kelvora {

using namespace address;

namespace {

// 0x81: count and box number, then records of serial number (16), Modbus
// address, second value (BE), ARM version (BE).
constexpr size_t kHeadBytes = 2;
// Records start after the count at body byte 3 and the box at byte 4, so record i begins at 5 +
// 21i; the second record's serial is at 26 and its Modbus address at 42.
constexpr size_t kFirstRecordAt = 5;
// 16 serial bytes, one Modbus address byte, then two two-byte values: 16 + 1 + 2 + 2.
constexpr size_t kRecordSize = 21;
constexpr size_t kOptionCount = 4;
// Bytes of 0xFF that follow the four option bytes in the set request.
constexpr size_t kOptionPadding = 16;

// Builds the whole list in a local vector and touches the store only after every check has passed.
// Any failure (wrong function, short payload, a serial that cannot be converted) returns -1 and
// leaves the page's working list as it was. Every decoded record gets the single box byte and a
// present ARM version.
int DecodeAddressList(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(fn::kGetInverterAddressList)) return -1;
    if (!body.HasPayload(kHeadBytes)) return -1;
    const size_t n = body.U8(3);
    const uint8_t box = body.U8(4);
    // The count comes from the answer, so this length check covers all n records before any is
    // read: 255 records need 2 + 21 × 255 = 5357 payload bytes.
    if (!body.HasPayload(kHeadBytes + kRecordSize * n)) return -1;
    std::vector<InverterAddressRecord> list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kFirstRecordAt + kRecordSize * i;
        const std::optional<std::string> serial = platform::LocaleToUtf8(body.Text(at, kSerialBytes));
        if (!serial) return -1;
        InverterAddressRecord r;
        r.serialNumber = *serial;
        r.modbusAddress = body.U8(at + 16);
        r.boxNumber = box;
        r.secondValue = body.U16(at + 17);
        r.armVersion = body.U16(at + 19);
        list.push_back(std::move(r));
    }
    if (!body.Ok()) return -1;
    session.Store<AddressData>().Update([&](AddressData& d) { d.addressList = std::move(list); });
    return 0;
}

int DecodeAcquisitionOptions(TarnDataLog& session, BodyReader& body) {
    // Unlike the address list, this decoder checks no function header. Option i is body byte 3 +
    // i, and any byte other than 1, 0xFF included, is stored as 0.
    if (!body.HasPayload(kOptionCount)) return -1;
    std::array<uint8_t, 4> options{};
    for (size_t i = 0; i < kOptionCount; ++i) options[i] = body.U8(3 + i) == 1 ? 1 : 0;
    if (!body.Ok()) return -1;
    session.Store<AddressData>().Update([&](AddressData& d) { d.acquisitionOptions = options; });
    return 0;
}

}  // namespace

std::optional<std::string> address::SerialOnWire(const std::string& serialNumber) {
    std::optional<std::string> bytes = platform::Utf8ToLocale(serialNumber);
    // The limit counts code-page bytes after conversion, not UTF-8 bytes, so a text whose
    // characters take more UTF-8 bytes than code-page bytes may still fit.
    if (!bytes || bytes->size() > kSerialBytes) return std::nullopt;
    return bytes;
}

std::optional<Bytes> BuildSetInverterAddressList(const std::vector<InverterAddressRecord>& records) {
    if (records.size() > kMaxRecords) return std::nullopt;
    Bytes payload;
    // Each set record is 17 bytes, serial and Modbus address; the second value and ARM version are
    // not sent, and only the first record's box number travels. Three records give 2 + 51 = 53
    // payload bytes.
    payload.reserve(2 + 17 * records.size());
    payload.push_back(static_cast<uint8_t>(records.size()));
    payload.push_back(records.empty() ? 0 : records.front().boxNumber);
    for (const InverterAddressRecord& r : records) {
        const std::optional<std::string> serial = SerialOnWire(r.serialNumber);
        if (!serial) return std::nullopt;
        Bytes field(kSerialBytes, 0);
        std::copy(serial->begin(), serial->end(), field.begin());
        payload.insert(payload.end(), field.begin(), field.end());
        payload.push_back(r.modbusAddress);
    }
    return BuildRequest(fn::kSetInverterAddressList, payload);
}

Bytes BuildGetInverterAddressList() { return BuildRequest(fn::kGetInverterAddressList); }

Bytes BuildSetAcquisitionOptions(const std::array<uint8_t, 4>& options) {
    Bytes payload;
    for (uint8_t o : options) payload.push_back(o != 0 ? 1 : 0);
    payload.insert(payload.end(), kOptionPadding, 0xFF);
    return BuildRequest(fn::kSetAcquisitionOptions, payload);
}

Bytes BuildGetAcquisitionOptions() { return BuildRequest(fn::kGetAcquisitionOptions); }

int SetInverterAddressList(TarnDataLog& session, const std::vector<InverterAddressRecord>& records) {
    const std::optional<Bytes> frame = BuildSetInverterAddressList(records);
    if (!frame) return -1;
    return session.SendCommand(*frame);
}

int GetInverterAddressList(TarnDataLog& session) { return session.QueryCommand(BuildGetInverterAddressList()); }

int SetAcquisitionOptions(TarnDataLog& session, const std::array<uint8_t, 4>& options) {
    return session.SendCommand(BuildSetAcquisitionOptions(options));
}

int GetAcquisitionOptions(TarnDataLog& session) { return session.QueryCommand(BuildGetAcquisitionOptions()); }

void RegisterAddressDecoders(DecoderTable& table) {
    table.Register(fn::kGetInverterAddressList, DecodeAddressList);
    table.Register(fn::kGetAcquisitionOptions, DecodeAcquisitionOptions);
}

}  // namespace kelvora
