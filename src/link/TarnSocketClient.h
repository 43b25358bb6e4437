#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvora {

// Blocking IPv4 TCP client of the logger link. Result codes:
//   0 success, -1 socket error, -2 wait timed out,
//   -4 no socket or the peer closed, -9 address is not dotted IPv4.
class TarnSocketClient {
public:
    static constexpr int kOk = 0, kError = -1, kTimeout = -2, kClosed = -4, kBadAddress = -9;

    TarnSocketClient();
    ~TarnSocketClient();
    TarnSocketClient(const TarnSocketClient&) = delete;
    TarnSocketClient& operator=(const TarnSocketClient&) = delete;

    int Connect(const std::string& address, uint16_t port);
    int Close();
    // ms = 0 waits without limit.
    int WaitReadable(int sock, unsigned ms);
    int WaitWritable(int sock, unsigned ms);
    int ReceiveExact(int sock, uint8_t* buffer, size_t n);
    int SendAll(int sock, const uint8_t* buffer, size_t n);

    int Handle() const { return socket_; }
    // The thread's last socket error (errno), as the session checks for a reset.
    static int LastError();
    static bool IsConnectionReset(int error);
    static void ClearLastError();

    unsigned recvIdleTimeout = 5000;

private:
    int Wait(int sock, unsigned ms, bool forWrite);
    std::atomic<int> socket_{-1};
};

}  // namespace kelvora
