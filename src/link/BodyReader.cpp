/*
 * Reads big-endian numbers and text from a frame body, with a bounds check on each read. A read
 * out of range returns zero or empty and clears ok_, so a caller can read several fields and check
 * once.
 */
#include "link/BodyReader.h"

#include <cstdio>

namespace kelvora {

uint8_t BodyReader::U8(size_t offset) {
    if (!Has(offset, 1)) {
        ok_ = false;
        return 0;
    }
    return body_[offset];
}

uint16_t BodyReader::U16(size_t offset) {
    if (!Has(offset, 2)) {
        ok_ = false;
        return 0;
    }
    // Most significant byte first: the bytes 12 34 give 0x1234.
    return static_cast<uint16_t>((body_[offset] << 8) | body_[offset + 1]);
}

uint32_t BodyReader::U32(size_t offset) {
    if (!Has(offset, 4)) {
        ok_ = false;
        return 0;
    }
    return (static_cast<uint32_t>(body_[offset]) << 24) | (static_cast<uint32_t>(body_[offset + 1]) << 16) |
           (static_cast<uint32_t>(body_[offset + 2]) << 8) | body_[offset + 3];
}

std::string BodyReader::Text(size_t offset, size_t count) {
    if (!Has(offset, count)) {
        ok_ = false;
        return {};
    }
    std::string out;
    // Text ends at the first zero byte within count.
    for (size_t i = 0; i < count && body_[offset + i] != 0; ++i) out += static_cast<char>(body_[offset + i]);
    return out;
}

std::string BodyReader::Hex() const {
    std::string out;
    char b[4];
    for (size_t i = 0; i < length_; ++i) {
        // b holds two hex digits, a space and the terminator, so the bytes AA 55 give "AA 55 ".
        snprintf(b, sizeof b, "%02X ", body_[i]);
        out += b;
    }
    return out;
}

bool BodyReader::HasHeader(uint8_t function) const {
    // Positions 0 .. length-4, as the logger's own check scans them.
    for (size_t i = 0; i + 4 <= length_; ++i) {
        // A header is the bytes 01 01 followed by the function code.
        if (body_[i] == 0x01 && body_[i + 1] == 0x01 && body_[i + 2] == function) return true;
    }
    return false;
}

}  // namespace kelvora
