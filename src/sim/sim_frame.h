#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/function_codes.h"

// The logger's side of the frame format, written independently of the
// client's code: the simulator shares only Checksum16 and the function-code
// table with it.
namespace kelvora::sim {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kAddress = 0x01;
constexpr uint8_t kControl = 0x01;
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
// Clock-setting requests are acknowledged with this status, not with ACK.
constexpr uint8_t kClockAccepted = 0x01;
// Largest body (address through checksum) a logger sends or accepts.
constexpr uint16_t kMaxBody = 2056;
// address, control, function and the two checksum bytes.
constexpr uint16_t kMinBody = 5;
constexpr uint8_t kIdentifyFunction = fn::kIdentify;
constexpr uint8_t kIdentifyFunctionAlt = fn::kIdentifyOther;
constexpr size_t kSerialSize = 16;
constexpr size_t kFirmwareSize = 12;

// length (BE), address, control, function, payload, Checksum16 (BE) of the body.
Bytes BuildFrame(uint8_t function, const Bytes& payload, uint8_t control = kControl);
// The refusal of `function`: a one-byte 0x15 payload, except for the two
// identification codes, whose refusal keeps the fixed 23-byte size (serial
// field starting 0x15) because the client reads exactly 23 bytes there.
Bytes RefusalFrame(uint8_t function);
bool IsIdentifyFunction(uint8_t function);

// Appends big-endian values and fixed-width texts to a payload.
class PayloadWriter {
public:
    PayloadWriter& U8(uint8_t v);
    PayloadWriter& U16(uint16_t v);
    PayloadWriter& U32(uint32_t v);
    PayloadWriter& I32(int32_t v);
    PayloadWriter& Raw(const Bytes& bytes);
    template <size_t N>
    PayloadWriter& Raw(const uint8_t (&bytes)[N]) {
        bytes_.insert(bytes_.end(), bytes, bytes + N);
        return *this;
    }
    // `text` cut or zero-padded to exactly `width` bytes.
    PayloadWriter& Text(const std::string& text, size_t width);
    const Bytes& bytes() const { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Reads big-endian values from a request payload; any read past the end
// clears ok() and yields 0, so a handler checks once at the end.
class PayloadReader {
public:
    explicit PayloadReader(const Bytes& payload) : payload_(payload) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32();
    std::string Text(size_t width);  // up to the first zero byte
    size_t remaining() const { return ok_ ? payload_.size() - pos_ : 0; }
    bool ok() const { return ok_; }

private:
    bool Need(size_t n);
    const Bytes& payload_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Cutting requests out of the bytes a client sends.
enum class RequestSplit {
    kFrame,       // the first request was moved out of the inbox into *frame
    kIncomplete,  // the inbox holds only the start of a request
    kBadLength,   // the length field fits no request: the stream cannot be followed
};
// Takes the first request (length bytes through checksum) off the front of `inbox`.
RequestSplit TakeRequest(Bytes& inbox, Bytes* frame);

// "01 01 09" style hexadecimal text, for logs.
std::string HexText(const Bytes& bytes);

}  // namespace kelvora::sim
