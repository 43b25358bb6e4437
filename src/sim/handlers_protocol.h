#pragma once
#include <array>
#include <cstdint>

namespace kelvora::sim {

// The logger's plant-controller settings (functions 82 and 83), kept as
// they travel: the switch word, eight 16-bit values and three addresses
// with their octets reversed.
struct ProtocolState {
    uint16_t switches = 0x0005;  // bit 0 IEC 60870-5-104, 1 DERAVM, 2 MODBUS, 3 output control, 4 OVGR
    std::array<uint16_t, 8> values{2404, 1, 2405, 2, 1, 2, 3, 4};  // IEC ports and RTUs, COM1-COM4 RTUs
    // Reversed octets: 192.168.1.10, 192.168.1.20, 192.168.1.30.
    std::array<std::array<uint8_t, 4>, 3> reversedAddresses{{{10, 1, 168, 192}, {20, 1, 168, 192}, {30, 1, 168, 192}}};
    int writes = 0;
};

}  // namespace kelvora::sim
