/*
 * Builds and cuts the logger's frames. BuildFrame and RefusalFrame wrap payloads that
 * PayloadWriter assembles, while TakeRequest cuts whole requests off the front of a received byte
 * stream and PayloadReader walks their payloads. Multi-byte fields are big-endian here. A reader's
 * failure sticks in `ok_`, so after one short read every later read returns 0.
 */
#include "sim/sim_frame.h"

#include <cstdio>

#include "link/checksum/checksum.h"

namespace kelvora::sim {

Bytes BuildFrame(uint8_t function, const Bytes& payload, uint8_t control) {
    // The length field counts address through checksum: a one-byte payload gives a body of 6 and a
    // frame of 8 bytes.
    const size_t body = payload.size() + kMinBody;
    // The command type each object accepts: SetRemoteControlItem refuses a request whose type byte
    // is not the one its object takes.
    Bytes frame;
    frame.reserve(body + 2);
    frame.push_back(static_cast<uint8_t>(body >> 8));
    frame.push_back(static_cast<uint8_t>(body & 0xFF));
    frame.push_back(kAddress);
    frame.push_back(control);
    frame.push_back(function);
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The checksum covers address, control, function and payload, but not the two length bytes.
    const uint16_t sum = Checksum16(frame.data() + 2, static_cast<long>(frame.size() - 2));
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    frame.push_back(static_cast<uint8_t>(sum & 0xFF));
    return frame;
}

bool IsIdentifyFunction(uint8_t function) { return function == kIdentifyFunction || function == kIdentifyFunctionAlt; }

Bytes RefusalFrame(uint8_t function) {
    if (IsIdentifyFunction(function)) {
        // 16 bytes, 0x15 first and zeros after, so the refusal is as long as a normal
        // identification answer.
        Bytes serial(kSerialSize, 0);
        serial[0] = kNak;
        return BuildFrame(function, serial);
    }
    return BuildFrame(function, Bytes{kNak});
}

PayloadWriter& PayloadWriter::U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
}

PayloadWriter& PayloadWriter::U16(uint16_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
    return *this;
}

PayloadWriter& PayloadWriter::U32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
    return *this;
}

PayloadWriter& PayloadWriter::I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }

PayloadWriter& PayloadWriter::Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

PayloadWriter& PayloadWriter::Text(const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    return *this;
}

bool PayloadReader::Need(size_t n) {
    // Once false, `ok_` stays false. The subtraction cannot wrap because `pos_` only advances
    // after Need succeeds.
    if (!ok_ || payload_.size() - pos_ < n) ok_ = false;
    return ok_;
}

uint8_t PayloadReader::U8() { return Need(1) ? payload_[pos_++] : 0; }

uint16_t PayloadReader::U16() {
    if (!Need(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(payload_[pos_] << 8 | payload_[pos_ + 1]);
    pos_ += 2;
    return v;
}

uint32_t PayloadReader::U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | payload_[pos_++];
    return v;
}

int32_t PayloadReader::I32() { return static_cast<int32_t>(U32()); }

std::string PayloadReader::Text(size_t width) {
    if (!Need(width)) return {};
    std::string text;
    // Stops copying at the first zero byte but still consumes the whole field width.
    for (size_t i = 0; i < width && payload_[pos_ + i] != 0; ++i) text.push_back(static_cast<char>(payload_[pos_ + i]));
    pos_ += width;
    return text;
}

RequestSplit TakeRequest(Bytes& inbox, Bytes* frame) {
    if (inbox.size() < 2) return RequestSplit::kIncomplete;
    // The length counts the bytes after the two length bytes, so a length of 6 needs 8 bytes in
    // the inbox.
    const size_t length = static_cast<size_t>(inbox[0] << 8 | inbox[1]);
    // The inbox is left as it is; since the length cannot be trusted, there is no next frame
    // boundary to resume from.
    if (length < kMinBody || length > kMaxBody) return RequestSplit::kBadLength;
    if (inbox.size() < length + 2) return RequestSplit::kIncomplete;
    frame->assign(inbox.begin(), inbox.begin() + static_cast<long>(length) + 2);
    // The frame is removed from the inbox, so the next call starts at the following request.
    inbox.erase(inbox.begin(), inbox.begin() + static_cast<long>(length) + 2);
    return RequestSplit::kFrame;
}

std::string HexText(const Bytes& bytes) {
    std::string text;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only the first byte has no leading blank; four chars hold a blank, two digits and the
        // terminating NUL.
        std::snprintf(cell, sizeof cell, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += cell;
    }
    return text;
}

}  // namespace kelvora::sim
