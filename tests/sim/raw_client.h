#pragma once
// A tiny blocking TCP client for talking to the simulator byte by byte,
// deliberately independent of the link layer's client.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::simtest {

using Bytes = std::vector<uint8_t>;

enum class ReadEnd { kOk, kClosed, kReset, kTimeout, kError };
const char* ReadEndName(ReadEnd end);

class RawClient {
public:
    explicit RawClient(uint16_t port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool Send(const Bytes& bytes);
    // Appends exactly n bytes to *out unless the connection ends or no byte
    // comes for timeoutMs.
    ReadEnd Read(size_t n, Bytes* out, int timeoutMs = 3000);
    // One frame: the two length bytes and the body they announce.
    ReadEnd ReadFrame(Bytes* frame, int timeoutMs = 3000);
    // Sends a request of `function` and reads one frame.
    Bytes Exchange(uint8_t function, const Bytes& payload = {});

private:
    int fd_ = -1;
};

// Request frame: length, 01, 01, function, payload, checksum (all BE).
Bytes Request(uint8_t function, const Bytes& payload = {});
// "00 06 01 01" -> bytes.
Bytes Hex(const std::string& text);
std::string HexOf(const Bytes& bytes);
// True when the last two bytes are the checksum of the body before them.
bool ChecksumValid(const Bytes& frame);

}  // namespace kelvora::simtest
