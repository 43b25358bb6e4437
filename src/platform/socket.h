#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvora::platform {

// Thin layer over POSIX sockets for the logger's TCP client. Every call
// records the thread's last socket error, read back with LastSocketError.
enum class SocketError { None, WouldBlock, ConnectionReset, Other };

int LastSocketError();  // the errno value of the last failing call
SocketError ClassifySocketError(int code);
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

}  // namespace kelvora::platform
