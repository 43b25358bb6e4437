#pragma once
#include <array>
#include <cstdint>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

// The protocol page's settings as the session keeps them (protocolSettings);
// reach them as session.Store<ProtocolSettings>(). Function 82 writes them
// all, function 83 reads them all; the LAN page's connection watch sends
// the same 83 to loggers other than version 5, so they follow the logger.
struct ProtocolSettings {
    // 0 off, 1 on; indexed by protocol::Switch.
    std::array<uint8_t, 5> switches{};
    // Indexed by protocol::Value.
    std::array<uint16_t, 8> values{};
    // "104TimingIp", "agc1 ip", "agc2 ip", each in dotted order (a.b.c.d as a, b, c, d).
    std::array<std::array<uint8_t, 4>, 3> addresses{};
    bool operator==(const ProtocolSettings&) const = default;
};

namespace protocol {
// Bit k of the switch word is switch k.
enum Switch : int { kIec104 = 0, kDeravm, kModbus, kOutputControl, kOvgr, kSwitchCount };
enum Value : int { kIecPort1 = 0, kRtu1, kIecPort2, kRtu2, kCom1Rtu, kCom2Rtu, kCom3Rtu, kCom4Rtu, kValueCount };
// Payload of 82 and of the answer to 83.
constexpr size_t kPayloadSize = 30;
}  // namespace protocol

// The 30-byte payload: the switch word, the eight values (big-endian) and
// the three addresses with their octets reversed (a.b.c.d travels as d, c, b, a).
Bytes EncodeProtocolSettings(const ProtocolSettings& settings);

// Frames, whole (length through checksum).
Bytes BuildSetProtocolSettings(const ProtocolSettings& settings);
Bytes BuildGetProtocolSettings();

// Sends the session's protocolSettings (82); 0 success, -1 failure.
int SetProtocolSettings(TarnDataLog& session);
// Reads them back into the session (83). An answer without 01 01 53 or too
// short for its 30 bytes fails and leaves protocolSettings as they were.
int GetProtocolSettings(TarnDataLog& session);

}  // namespace kelvora
