#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvora {

// Bounds-checked view of a response body (body[0] = address byte). A read
// beyond the data (into the checksum or past the end) yields 0 or an empty
// text and marks the reader failed, so a decoder checks Ok() before it stores
// anything.
class BodyReader {
public:
    BodyReader(const uint8_t* body, uint16_t length) : body_(body), length_(length) {}

    uint16_t Length() const { return length_; }
    const uint8_t* Data() const { return body_; }
    bool Ok() const { return ok_; }
    // The last two bytes are the checksum, never data.
    bool Has(size_t offset, size_t count) const { return length_ >= 2 && offset + count <= length_ - 2u; }
    // True when the body holds `count` payload bytes (from body[3]) before its
    // two checksum bytes, so that a short answer is never read into its own
    // checksum. Decoders check it before reading.
    bool HasPayload(size_t count) const { return length_ >= 3 + count + 2; }

    uint8_t U8(size_t offset);
    uint16_t U16(size_t offset);  // big-endian
    uint32_t U32(size_t offset);  // big-endian
    int32_t S32(size_t offset) { return static_cast<int32_t>(U32(offset)); }
    // `count` bytes as ASCII text, ending at the first zero byte.
    std::string Text(size_t offset, size_t count);
    // The whole body as "%02X " per byte.
    std::string Hex() const;
    // The header 01 01 F somewhere in body[0 .. length-3].
    bool HasHeader(uint8_t function) const;

private:
    const uint8_t* body_;
    uint16_t length_;
    bool ok_ = true;
};

}  // namespace kelvora
