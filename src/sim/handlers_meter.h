#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace kelvora::sim {

// The meter behind the logger and the table that tells the logger how to
// read it (function 0xBB). Quantities in the table's order: voltages A, B,
// C; currents A, B, C; active power A, B, C, total; apparent power A, B, C,
// total; reactive power A, B, C, total; power factor A, B, C, total.
struct MeterState {
    static constexpr int kQuantities = 22;
    // The meter's register addresses, as the last table set them.
    std::array<uint16_t, kQuantities> addresses{0x0000, 0x0002, 0x0004, 0x0006, 0x0008, 0x000A, 0x000C, 0x000E,
                                                0x0010, 0x0012, 0x0014, 0x0016, 0x0018, 0x001A, 0x001C, 0x001E,
                                                0x0020, 0x0022, 0x0024, 0x0026, 0x0028, 0x002A};
    // Precision factors in thousandths (1000 = 1.000); 0 where a table
    // carried no factor.
    std::array<int32_t, kQuantities> precisionThousandths{
        100, 100, 100, 10, 10, 10, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1, 1, 1, 1};
    // The phases as measured; every other quantity follows from them.
    std::array<float, 3> voltage{230.5f, 229.8f, 231.2f};  // V
    std::array<float, 3> current{12.5f, 12.4f, 12.62f};    // A
    std::array<float, 3> powerFactor{0.98f, 0.97f, 0.99f};
    int tableSets = 0;
    // Values a value read gives as they are, instead of those that follow
    // from the phases (live or not).
    std::optional<std::array<float, kQuantities>> heldValues;

    // The 22 values of a value read.
    std::array<float, kQuantities> Values() const;
};

}  // namespace kelvora::sim
