#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/core_state.h"

namespace kelvora::sim {

// One inverter of the logger's address table (functions 0x80 / 0x81).
struct SimAddressRecord {
    std::string serial;
    uint8_t address = 0;
    uint16_t secondValue = 0;
    uint16_t armVersion = 0;
};

// An inverter's holding registers.
using RegisterBank = std::map<uint16_t, uint16_t>;

// What the inverter address and Modbus register functions read and change
// (handlers_modbus.cpp). Registers belong to the inverter, not to its
// address: renumbering the table moves each inverter's bank with it.
struct ModbusState {
    ModbusState() { SetInverters(CoreState{}.inverters); }

    std::vector<SimAddressRecord> addressList;
    uint8_t boxNumber = 1;
    // The ARM version the logger reports for an inverter it has not polled before.
    uint16_t newArmVersion = 5;
    // Registers by inverter serial number.
    std::map<std::string, RegisterBank> banks;
    // A write (0xB2) names no slave: it goes to the inverter read last.
    std::string lastReadSerial;
    int writes = 0;

    // 0xB4 / 0xB5: routine/fast acquisition, immediate/timed upgrade, 104
    // point table, time-sync IP; 0 or 1 each.
    std::array<uint8_t, 4> options{0, 0, 1, 0};

    // A table of these inverters at addresses 1, 2, 3... in order, each with
    // the plausible factory registers.
    void SetInverters(const std::vector<SimInverter>& inverters);
    // The bank of the inverter at a Modbus address; null when none is there.
    RegisterBank* BankAt(uint8_t address);
};

// Grid protection (41500-41530), QU curve (41650-41660, reactive values
// negative), PU curve (41680-41691) and the export limit switch (41327).
RegisterBank FactoryRegisters();

}  // namespace kelvora::sim
