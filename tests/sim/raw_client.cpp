/*
 * A blocking loopback TCP client plus frame helpers for tests. Request builds a length-prefixed,
 * checksummed frame; Exchange sends it and calls ReadFrame, which reads the two length bytes and
 * then exactly the body through Read's wait-and-recv loop. On any send or read failure Exchange
 * returns an empty vector, so tests see size 0 instead of a partial frame. Hex, HexOf and
 * ChecksumValid let tests write and check frames as spaced hex text.
 */
#include "sim/raw_client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "link/checksum/checksum.h"
#include "platform/socket.h"

namespace kelvora::simtest {

const char* ReadEndName(ReadEnd end) {
    switch (end) {
        case ReadEnd::kOk:
            return "ok";
        case ReadEnd::kClosed:
            return "closed";
        case ReadEnd::kReset:
            return "reset";
        case ReadEnd::kTimeout:
            return "timeout";
        case ReadEnd::kError:
            return "error";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

RawClient::RawClient(uint16_t port) {
    uint32_t loopback = 0;
    platform::ParseIpv4("127.0.0.1", &loopback);
    fd_ = platform::TcpSocket();
    // A socket that cannot be created leaves fd_ at -1, so connected() reports false.
    if (fd_ < 0) return;
    if (platform::TcpConnect(fd_, loopback, port) != 0) {
        platform::CloseSocket(fd_);
        // Resetting to -1 keeps the destructor from closing the socket a second time.
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) platform::CloseSocket(fd_);
}

bool RawClient::Send(const Bytes& bytes) { return platform::SendAll(fd_, bytes.data(), bytes.size()); }

// Appends to *out without clearing it. The timeout applies to each wait, not to the whole read, so
// a slow trickle can take longer than timeoutMs.
ReadEnd RawClient::Read(size_t n, Bytes* out, int timeoutMs) {
    size_t got = 0;
    while (got < n) {
        const int ready = platform::WaitSocket(fd_, false, timeoutMs);
        if (ready == 0) return ReadEnd::kTimeout;
        if (ready < 0) return ReadEnd::kError;
        uint8_t buffer[4096];
        // Reading no more than is still owed keeps bytes of a following frame in the socket.
        const size_t want = std::min(sizeof buffer, n - got);
        const long r = platform::Recv(fd_, buffer, want);
        if (r == 0) return ReadEnd::kClosed;
        if (r < 0) {
            switch (platform::ClassifySocketError(platform::LastSocketError())) {
                case platform::SocketError::WouldBlock:
                    // Goes back to waiting instead of failing.
                    continue;
                case platform::SocketError::ConnectionReset:
                    return ReadEnd::kReset;
                default:
                    return ReadEnd::kError;
            }
        }
        out->insert(out->end(), buffer, buffer + r);
        got += static_cast<size_t>(r);
    }
    return ReadEnd::kOk;
}

ReadEnd RawClient::ReadFrame(Bytes* frame, int timeoutMs) {
    frame->clear();
    const ReadEnd head = Read(2, frame, timeoutMs);
    if (head != ReadEnd::kOk) return head;
    // The big-endian length counts the bytes after it. For example, 00 12 reads 18 more bytes
    // appended behind the length, while a length of 0 returns kOk at once.
    return Read(static_cast<size_t>((*frame)[0] << 8 | (*frame)[1]), frame, timeoutMs);
}

Bytes RawClient::Exchange(uint8_t function, const Bytes& payload) {
    Bytes frame;
    if (!Send(Request(function, payload))) return frame;
    // A partial frame is dropped so callers never see truncated bytes.
    if (ReadFrame(&frame) != ReadEnd::kOk) frame.clear();
    return frame;
}

Bytes Request(uint8_t function, const Bytes& payload) {
    // The length counts 01 01, the function, the payload and the 2 checksum bytes. With payload
    // {0x03}, body is 6 and the frame is 8 bytes.
    const size_t body = payload.size() + 5;
    Bytes frame;
    frame.reserve(body + 2);
    for (uint8_t b :
         {static_cast<uint8_t>(body >> 8), static_cast<uint8_t>(body), uint8_t{0x01}, uint8_t{0x01}, function})
        frame.push_back(b);
    for (uint8_t b : payload) frame.push_back(b);
    // The checksum covers everything after the length bytes, which is the same range ChecksumValid
    // checks.
    const uint16_t sum = Checksum16(frame.data() + 2, static_cast<long>(frame.size() - 2));
    frame.push_back(static_cast<uint8_t>(sum >> 8));
    frame.push_back(static_cast<uint8_t>(sum));
    return frame;
}

Bytes Hex(const std::string& text) {
    Bytes bytes;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        // Text that is not hex parses as 0, and a trailing lone digit becomes one byte.
        bytes.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

std::string HexOf(const Bytes& bytes) {
    std::string text;
    char cell[4];
    for (uint8_t b : bytes) {
        // "XX " plus the terminator exactly fills cell[4].
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

bool ChecksumValid(const Bytes& frame) {
    // Fewer than 4 bytes cannot hold both the length and the checksum.
    if (frame.size() < 4) return false;
    const uint16_t sum = Checksum16(frame.data() + 2, static_cast<long>(frame.size() - 4));
    return sum == (frame[frame.size() - 2] << 8 | frame.back());
}

}  // namespace kelvora::simtest
