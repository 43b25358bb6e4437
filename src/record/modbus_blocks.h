#pragma once
#include <cstdint>

// The four register blocks of an inverter that the Modbus pages read and
// write; the snapshot reads the same blocks of the chosen slaves.
namespace kelvora::modbus_blocks {

struct RegisterBlock {
    const char* name;
    uint16_t start;
    uint16_t count;
};

inline constexpr RegisterBlock kPart1{"part1", 41500, 31};
inline constexpr RegisterBlock kPart2{"part2", 41650, 11};
inline constexpr RegisterBlock kPart3{"part3", 41680, 12};
inline constexpr RegisterBlock kPart4{"part4", 41327, 1};
inline constexpr RegisterBlock kAll[] = {kPart1, kPart2, kPart3, kPart4};

}  // namespace kelvora::modbus_blocks
