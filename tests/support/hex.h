#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvora::test {

// Bytes as upper-case hex pairs with one space between them ("AA 01 FF"):
// a frame that differs from the expected one shows where in the failure.
inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char pair[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

}  // namespace kelvora::test
