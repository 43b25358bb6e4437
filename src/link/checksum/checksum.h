#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvora {

// 16-bit wrap-around sum of the bytes; a count of zero or less gives 0.
uint16_t Checksum16(const uint8_t* bytes, long count);

}  // namespace kelvora
