#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace kelvora {

// IPv4 TCP client of the logger link. Result codes:
//   0 success, -1 socket error, -2 wait timed out,
//   -4 no socket or the peer closed, -9 address is not dotted IPv4.
// The socket stays in blocking mode, but no receive or send ever blocks
// beyond its time limit: each waits for the socket before touching it.
class TarnSocketClient {
public:
    static constexpr int kOk = 0, kError = -1, kTimeout = -2, kClosed = -4, kBadAddress = -9;

    TarnSocketClient();
    ~TarnSocketClient();
    TarnSocketClient(const TarnSocketClient&) = delete;
    TarnSocketClient& operator=(const TarnSocketClient&) = delete;

    // The new socket becomes the client's handle only once it is connected,
    // so no exchange ever sees a socket that is still connecting.
    int Connect(const std::string& address, uint16_t port);
    int Close();
    // Ends the connection's traffic without closing the handle: an exchange
    // waiting on it in another thread fails at once and closes it itself.
    void Abort();
    // ms = 0 waits without limit.
    int WaitReadable(int sock, unsigned ms);
    int WaitWritable(int sock, unsigned ms);
    // Fails with -1 after recvIdleTimeout ms without a byte, and when limitMs
    // is not 0, also once limitMs have passed before all n bytes arrived.
    int ReceiveExact(int sock, uint8_t* buffer, size_t n, unsigned limitMs = 0);
    // A send the peer does not make room for within recvIdleTimeout ms fails with -2.
    int SendAll(int sock, const uint8_t* buffer, size_t n);

    int Handle() const { return socket_; }
    // The thread's last socket error (errno), as the session checks for a reset.
    static int LastError();
    static bool IsConnectionReset(int error);
    static void ClearLastError();

    std::atomic<unsigned> recvIdleTimeout{5000};

private:
    int Wait(int sock, unsigned ms, bool forWrite);
    std::atomic<int> socket_{-1};
    // Close and Abort never overlap, so Abort cannot reach a handle number
    // that was closed and given to another socket meanwhile.
    std::mutex handleMutex_;
};

}  // namespace kelvora
