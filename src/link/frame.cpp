/*
 * Builds request frames and checks response bodies: it validates the length, compares checksums
 * and picks out the status byte, using big-endian helpers to write multi-byte fields.
 */
#include "link/frame.h"

#include "link/checksum/checksum.h"

namespace kelvora {

Bytes BuildRequest(uint8_t function, const Bytes& payload) {
    Bytes out;
    out.reserve(payload.size() + 7);
    // The length counts address, control, function, payload and checksum: an empty payload gives 5
    // in a 7-byte frame.
    PutU16(out, static_cast<uint16_t>(payload.size() + 5));
    out.push_back(frame::kAddress);
    out.push_back(frame::kControl);
    out.push_back(function);
    out.insert(out.end(), payload.begin(), payload.end());
    // The checksum covers every byte after the length field.
    PutU16(out, Checksum16(out.data() + 2, static_cast<long>(out.size() - 2)));
    return out;
}

bool BodyLengthAcceptable(uint16_t length) { return length >= frame::kMinBody && length <= frame::kMaxBody; }

BodyCheck CheckResponseBody(const uint8_t* body, uint16_t length) {
    if (!BodyLengthAcceptable(length)) return BodyCheck::Malformed;
    // The length check ensures length is at least 3, so length - 2 cannot underflow. Example:
    // length 6 sums bytes 0 to 3 and reads the checksum from bytes 4 and 5.
    uint16_t sum = Checksum16(body, length - 2);
    uint16_t stated = static_cast<uint16_t>((body[length - 2] << 8) | body[length - 1]);
    return sum == stated ? BodyCheck::Ok : BodyCheck::BadChecksum;
}

// The caller must pass a length of at least 3, or this index falls before the body.
uint8_t StatusByte(const uint8_t* body, uint16_t length) { return body[length - 3]; }

bool IsQueryRefusal(const uint8_t* body, uint16_t length) {
    // body[3] is the first byte after address, control and function, and at length 6 it is the
    // only payload byte.
    return length == frame::kStatusOnlyBody && body[3] == frame::kNak;
}

void PutU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

void PutU32(Bytes& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v >> 16));
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
}

}  // namespace kelvora
