// The logger functions of the inverter address page and the Modbus register
// pages: the address table (0x80 / 0x81), the acquisition options (0xB4 /
// 0xB5) and the register pass-through to the inverters (0xB2 / 0xB3).
#include "sim/handlers_modbus.h"

#include <algorithm>
#include <set>

#include "link/function_codes.h"
#include "sim/handler_table.h"

namespace kelvora::sim {

namespace {

constexpr uint16_t kMaxRead = 125;
constexpr uint16_t kMaxWrite = 123;
constexpr uint8_t kMaxSlave = 247;
constexpr size_t kListRecordSize = 17;    // in the set request
constexpr size_t kAnswerRecordSize = 21;  // in the answer
constexpr size_t kOptionPadding = 16;

uint16_t Word(int value) { return static_cast<uint16_t>(value); }

void Fill(RegisterBank& bank, uint16_t start, std::initializer_list<int> values) {
    for (int v : values) bank[start++] = Word(v);
}

const SimAddressRecord* RecordAt(const std::vector<SimAddressRecord>& list, uint8_t address) {
    for (const SimAddressRecord& r : list)
        if (r.address == address) return &r;
    return nullptr;
}

// Count, box number, then per record 16 bytes of serial number and the address.
void SetAddressList(HandlerContext& ctx) {
    PayloadReader in(ctx.Payload());
    const uint8_t n = in.U8();
    const uint8_t box = in.U8();
    if (!in.ok() || in.remaining() != kListRecordSize * n) return ctx.ReplyNak();
    std::vector<std::pair<std::string, uint8_t>> wanted;
    std::set<uint8_t> addresses;
    for (size_t i = 0; i < n; ++i) {
        std::string serial = in.Text(16);
        const uint8_t address = in.U8();
        // Every inverter needs an address of its own on the bus.
        if (address == 0 || address > kMaxSlave || !addresses.insert(address).second) return ctx.ReplyNak();
        wanted.emplace_back(std::move(serial), address);
    }

    ModbusState& s = ctx.State<ModbusState>();
    CoreState& core = ctx.Core();
    std::vector<SimAddressRecord> list;
    std::vector<SimInverter> inverters;
    for (auto& [serial, address] : wanted) {
        SimAddressRecord r{serial, address, 0, s.newArmVersion};
        for (const SimAddressRecord& old : s.addressList)
            if (old.serial == serial) r = SimAddressRecord{serial, address, old.secondValue, old.armVersion};
        if (!s.banks.count(serial)) s.banks[serial] = FactoryRegisters();
        // The status list follows the table; an inverter not heard from yet is offline.
        SimInverter inverter{serial, 0};
        for (const SimInverter& old : core.inverters)
            if (old.serial == serial) inverter.status = old.status;
        list.push_back(std::move(r));
        inverters.push_back(std::move(inverter));
    }
    s.addressList = std::move(list);
    s.boxNumber = box;
    core.inverters = std::move(inverters);
    ctx.ReplyAck();
}

void AnswerAddressList(HandlerContext& ctx) {
    const ModbusState& s = ctx.State<ModbusState>();
    // The count is one byte and the body has its limit.
    const size_t room = (kMaxBody - kMinBody - 2) / kAnswerRecordSize;
    const size_t count = std::min({s.addressList.size(), room, size_t{255}});
    PayloadWriter out;
    out.U8(static_cast<uint8_t>(count)).U8(s.boxNumber);
    for (size_t i = 0; i < count; ++i) {
        const SimAddressRecord& r = s.addressList[i];
        out.Text(r.serial, kSerialSize).U8(r.address).U16(r.secondValue).U16(r.armVersion);
    }
    ctx.ReplyPayload(out.Take());
}

void SetOptions(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.size() != 4 + kOptionPadding) return ctx.ReplyNak();
    for (size_t i = 0; i < 4; ++i)
        if (p[i] > 1) return ctx.ReplyNak();
    std::copy(p.begin(), p.begin() + 4, ctx.State<ModbusState>().options.begin());
    ctx.ReplyAck();
}

void AnswerOptions(HandlerContext& ctx) {
    const auto& o = ctx.State<ModbusState>().options;
    ctx.ReplyPayload(Bytes(o.begin(), o.end()));
}

// Slave, start, count; the answer echoes slave and start, then the count and
// the registers. A slave no inverter answers to is refused.
void ReadRegisters(HandlerContext& ctx) {
    PayloadReader in(ctx.Payload());
    const uint8_t slave = in.U8();
    const uint16_t start = in.U16();
    const uint16_t count = in.U16();
    if (!in.ok() || in.remaining() != 0 || count == 0 || count > kMaxRead || start + count > 0x10000)
        return ctx.ReplyNak();
    ModbusState& s = ctx.State<ModbusState>();
    const SimAddressRecord* inverter = RecordAt(s.addressList, slave);
    if (!inverter) return ctx.ReplyNak();
    RegisterBank& bank = s.banks[inverter->serial];
    s.lastReadSerial = inverter->serial;
    PayloadWriter out;
    out.U8(slave).U16(start).U16(count);
    for (uint32_t r = start; r < uint32_t{start} + count; ++r) {
        auto it = bank.find(static_cast<uint16_t>(r));
        out.U16(it == bank.end() ? 0 : it->second);
    }
    ctx.ReplyPayload(out.Take());
}

// Start, count, values. Before any read the first inverter of the table takes it.
void WriteRegisters(HandlerContext& ctx) {
    PayloadReader in(ctx.Payload());
    const uint16_t start = in.U16();
    const uint16_t count = in.U16();
    if (!in.ok() || count == 0 || count > kMaxWrite || in.remaining() != 2u * count || start + count > 0x10000)
        return ctx.ReplyNak();
    ModbusState& s = ctx.State<ModbusState>();
    std::string target = s.lastReadSerial;
    if (target.empty() && !s.addressList.empty()) target = s.addressList.front().serial;
    if (target.empty()) return ctx.ReplyNak();
    RegisterBank& bank = s.banks[target];
    for (uint32_t r = start; r < uint32_t{start} + count; ++r) bank[static_cast<uint16_t>(r)] = in.U16();
    ++s.writes;
    ctx.ReplyAck();
}

}  // namespace

RegisterBank FactoryRegisters() {
    RegisterBank bank;
    // Safety code; phase over/under-voltage levels (0.1 V) and trip times
    // (ms); 10-minute over-voltage; over/under-frequency levels (0.01 Hz)
    // and times; line-voltage levels and times; reconnection limits and the
    // grid waiting time (s).
    Fill(bank, 41500, {1,    2530, 200,  2645, 100,  1955, 1500, 1150, 200,  2530, 5150, 100,  5200, 100,  4750, 100,
                       4700, 100,  4380, 200,  4580, 100,  3420, 1500, 1990, 200,  2530, 1955, 5005, 4950, 60});
    // QU curve: switch, entry and exit power (%), four voltage / reactive
    // power (0.1 %) points, reactive power drawn.
    Fill(bank, 41650, {1, 20, 5, 2070, -10, 2200, -20, 2400, -300, 2530, -440});
    // PU curve: switch, mode, AC charge mode, two voltage / active power
    // points, discharge mode, two more points.
    Fill(bank, 41680, {1, 0, 0, 2300, 1000, 2480, 1000, 1, 2530, 200, 2600, 0});
    // Export limit switch: off.
    Fill(bank, 41327, {0});
    return bank;
}

void ModbusState::SetInverters(const std::vector<SimInverter>& inverters) {
    addressList.clear();
    banks.clear();
    lastReadSerial.clear();
    uint8_t address = 1;
    for (const SimInverter& inverter : inverters) {
        if (address > kMaxSlave) break;
        // ARM versions 5 and 6: every inverter can be configured by the logger.
        addressList.push_back({inverter.serial, address, 0x0100, static_cast<uint16_t>(address % 2 ? 5 : 6)});
        banks[inverter.serial] = FactoryRegisters();
        ++address;
    }
}

RegisterBank* ModbusState::BankAt(uint8_t address) {
    const SimAddressRecord* r = RecordAt(addressList, address);
    if (!r) return nullptr;
    return &banks[r->serial];
}

void RegisterModbusHandlers(HandlerTable& table) {
    table.Add(fn::kSetInverterAddressList, SetAddressList);
    table.Add(fn::kGetInverterAddressList, AnswerAddressList);
    table.Add(fn::kWriteModbusRegisters, WriteRegisters);
    table.Add(fn::kReadModbusRegisters, ReadRegisters);
    table.Add(fn::kSetAcquisitionOptions, SetOptions);
    table.Add(fn::kGetAcquisitionOptions, AnswerOptions);
}

}  // namespace kelvora::sim
