#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvora::platform {

// Thin layer over the system's sockets (POSIX, or Winsock 2.2 on Windows)
// for the logger's TCP client and the simulated logger. Every call records
// the thread's last socket error, read back with LastSocketError. Handles are
// ints on both: Winsock's handles fit, and -1 is its INVALID_SOCKET too.
enum class SocketError { None, WouldBlock, ConnectionReset, Other };

int LastSocketError();  // the errno (WSAGetLastError on Windows) value of the last failing call
SocketError ClassifySocketError(int code);
// A connect the peer's host refused: nothing listens on that port.
bool IsConnectionRefused(int code);
void SetLastSocketError(int code);

constexpr int kInvalidSocket = -1;

// Parses strict dotted-quad IPv4 text ("a.b.c.d", each 0-255); false otherwise.
bool ParseIpv4(const char* text, uint32_t* networkOrder);

int TcpSocket();  // handle or -1
// 0 or -1; a connect interrupted by a signal is waited for, not retried.
int TcpConnect(int sock, uint32_t networkAddress, uint16_t port);
int CloseSocket(int sock);  // 0 or -1
// Ends both directions; a wait or receive in another thread returns at once.
int ShutdownSocket(int sock);  // 0 or -1
// 1 ready, 0 time-out, -1 error; timeoutMs < 0 waits without limit.
int WaitSocket(int sock, bool forWrite, long timeoutMs);
// Recv and Send never block, whatever the socket's mode: with nothing to read
// (or no room to write) they fail with a would-block error, so the caller's
// wait decides how long an exchange may take.
long Recv(int sock, void* buf, size_t n);  // bytes, 0 on close, -1 on error
// Never raises SIGPIPE: a peer that has gone gives an error instead.
long Send(int sock, const void* buf, size_t n);

// Server side (the simulated logger). A listening socket on the address
// (network order) and port (0: the system's choice), with *boundPort the
// port it got; the handle, or -1.
int TcpListen(uint32_t networkAddress, uint16_t port, int backlog, uint16_t* boundPort);
int TcpAccept(int listener);  // handle or -1
// The next close sends a reset (RST) instead of an orderly end.
void SetResetOnClose(int sock);
// Sends everything, waiting as long as the peer takes to read; false when
// the connection fails first.
bool SendAll(int sock, const void* buf, size_t n);
// Waits until one of the sockets (or a SocketWaker's handle) is readable,
// closed or failed; entries of -1 are skipped. ready[i] tells which. 1 ready,
// 0 time-out, -1 error; timeoutMs < 0 waits without limit.
int WaitReadable(const int* socks, bool* ready, size_t count, long timeoutMs);

// Lets one thread wake another that waits in WaitReadable: a pipe, or on
// Windows a loopback datagram socket (select takes sockets only).
class SocketWaker {
public:
    SocketWaker() = default;
    ~SocketWaker() { Close(); }
    SocketWaker(const SocketWaker&) = delete;
    SocketWaker& operator=(const SocketWaker&) = delete;

    bool Open();
    void Close();
    int Handle() const { return read_; }
    void Wake();   // never blocks; a wake-up already pending is enough
    void Drain();  // takes every pending wake-up

private:
    int read_ = -1;
    int write_ = -1;
};

}  // namespace kelvora::platform
