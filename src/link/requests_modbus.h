#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/frame.h"

namespace kelvora {

class TarnDataLog;

// What the last register read decoded; reached as session.Store<ModbusData>().
// The four layout tables are shared by every reader: a read fills the one of
// its length and leaves the others as they were.
struct ModbusData {
    std::string registerText;         // each register "%d" (unsigned) and one space
    std::vector<uint16_t> registers;  // the same registers as numbers
    int lastCount = -1;               // registers in the last decoded answer
    std::array<std::string, 31> table31;
    std::array<std::string, 11> table11;  // entries 4, 6, 8, 10 signed
    std::array<std::string, 12> table12;
    std::string single;
};

namespace modbus {
// The Modbus limits of one read and one write.
constexpr uint16_t kMaxReadCount = 125;
constexpr uint16_t kMaxWriteCount = 123;

// Entries of the 11-register table that hold signed values.
bool IsSignedInTable11(size_t index);
}  // namespace modbus

// Frames, whole. The write carries no slave address: start, count (the
// number of values), then the values, each 16-bit big-endian.
Bytes BuildReadModbusRegisters(uint8_t slave, uint16_t start, uint16_t count);
Bytes BuildWriteModbusRegisters(uint16_t start, const std::vector<uint16_t>& values);

// 0 success, -1 failure. A read fills ModbusData. A write of no values or of
// more than kMaxWriteCount is refused before anything is sent.
int ReadModbusRegisters(TarnDataLog& session, uint8_t slave, uint16_t start, uint16_t count);
int WriteModbusRegisters(TarnDataLog& session, uint16_t start, const std::vector<uint16_t>& values);

}  // namespace kelvora
