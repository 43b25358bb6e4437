#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

namespace meter {
// The quantities of the meter table: voltages, currents, active, apparent
// and reactive powers and power factors, phases A, B, C and total.
constexpr int kQuantities = 22;
// Sub-commands of 0xBB.
constexpr uint8_t kSetTable = 0x01;
constexpr uint8_t kGetRegisters = 0x02;
constexpr uint8_t kGetValues = 0x03;
// One little-endian single per quantity.
constexpr size_t kPrecisionBlockSize = 4 * kQuantities;
using PrecisionBlock = std::array<uint8_t, kPrecisionBlockSize>;
using Addresses = std::array<uint16_t, kQuantities>;
// The value texts of the first three quantities (the voltages) keep two
// decimals, the others three.
constexpr int kTwoDecimalQuantities = 3;
}  // namespace meter

// What the meter page's queries decode; reach it as session.Store<MeterData>().
struct MeterData {
    std::array<std::string, meter::kQuantities> addressTexts;        // 0xBB/2: "%d"
    std::array<std::string, meter::kQuantities> precisionTexts;      // 0xBB/2: thousandths as "%.3f"
    std::array<int32_t, meter::kQuantities> precisionThousandths{};  // 0xBB/2: as read
    std::array<std::string, meter::kQuantities> valueTexts;          // 0xBB/3: "%.2f" or "%.3f"
    // The numbers the texts show: the addresses, and the live values exact
    // (the logger's singles; the texts round them).
    std::array<uint16_t, meter::kQuantities> addresses{};
    std::array<double, meter::kQuantities> values{};
};

// Writes `factor` into slot `index` of a precision block, least significant
// byte first.
void PutPrecision(meter::PrecisionBlock& block, int index, float factor);
// The factor a precision read as thousandths stands for, as the table sends
// it: 5 gives 0.005.
float PrecisionFactor(int32_t thousandths);

// Frames of the page's requests, whole (length through checksum). The table
// carries its addresses big-endian and the precision block as it stands.
Bytes BuildSetMeterConfig(const meter::Addresses& addresses, const meter::PrecisionBlock& precisions);
Bytes BuildGetMeterRegisters();
Bytes BuildGetMeterConfig();

// The same requests sent on the session: 0 success, -1 failure.
int SetMeterConfig(TarnDataLog& session, const meter::Addresses& addresses, const meter::PrecisionBlock& precisions);
int GetMeterRegisters(TarnDataLog& session);
int GetMeterConfig(TarnDataLog& session);

}  // namespace kelvora
