#pragma once
#include <cstdint>
#include <vector>

namespace kelvora {

using Bytes = std::vector<uint8_t>;

namespace frame {
constexpr uint8_t kAddress = 0x01;
constexpr uint8_t kControl = 0x01;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
// Largest response body the system accepts; smaller than 3 cannot hold a
// status byte and a checksum.
constexpr uint16_t kMaxBody = 2056;
constexpr uint16_t kMinBody = 3;
// Address, control, function, one status byte, checksum: a bare status answer.
constexpr uint16_t kStatusOnlyBody = 6;
constexpr int kIdentifyReplySize = 23;
}  // namespace frame

// length (BE), 0x01, 0x01, function, payload, Checksum16 (BE) of the body.
Bytes BuildRequest(uint8_t function, const Bytes& payload = {});

enum class BodyCheck { Ok, Malformed, BadChecksum };

// Length-field sanity: a body length outside [3, 2056] is malformed.
bool BodyLengthAcceptable(uint16_t length);
// Checksum over body[0 .. length-3] against the last two bytes (BE).
BodyCheck CheckResponseBody(const uint8_t* body, uint16_t length);
// The byte before the checksum: status of a set request, last data byte of a query.
uint8_t StatusByte(const uint8_t* body, uint16_t length);
// A query is refused by an answer whose whole payload is the one status byte
// 0x15. A data answer whose last byte happens to be 0x15 is data: a float's
// low byte, a register of 21, an address starting 21.
bool IsQueryRefusal(const uint8_t* body, uint16_t length);

// Big-endian helpers for payloads.
void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);

}  // namespace kelvora
