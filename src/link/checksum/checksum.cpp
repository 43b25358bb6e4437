/*
 * Adds the bytes into a 16-bit total that wraps modulo 65536, so 0xFFFF plus 0x02 gives 0x0001.
 */
#include "link/checksum/checksum.h"

namespace kelvora {

uint16_t Checksum16(const uint8_t* bytes, long count) {
    uint16_t sum = 0;
    for (long i = 0; i < count; ++i) sum = static_cast<uint16_t>(sum + bytes[i]);
    return sum;
}

}  // namespace kelvora
