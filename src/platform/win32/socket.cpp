#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <vector>

namespace kelvora::platform {
namespace {

thread_local int lastError = 0;

// Winsock 2.2 is started once for the process, before the first socket.
bool StartWinsock() {
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

int Fail() {
    lastError = WSAGetLastError();
    return -1;
}

SOCKET SocketOf(int sock) { return static_cast<SOCKET>(static_cast<unsigned>(sock)); }

// Windows has no per-call "don't wait" flag: the socket itself is switched
// to non-blocking mode (the client's sockets live in it anyway).
bool SetNonBlocking(int sock, bool on) {
    u_long mode = on ? 1 : 0;
    return ioctlsocket(SocketOf(sock), FIONBIO, &mode) == 0;
}

// A handle no child process inherits (the counterpart of close-on-exec).
int Keep(SOCKET s) {
    if (s == INVALID_SOCKET) return Fail();
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<int>(s);
}

timeval* ToTimeval(long timeoutMs, timeval* tv) {
    if (timeoutMs < 0) return nullptr;
    tv->tv_sec = timeoutMs / 1000;
    tv->tv_usec = (timeoutMs % 1000) * 1000;
    return tv;
}

}  // namespace

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }

SocketError ClassifySocketError(int code) {
    if (code == 0) return SocketError::None;
    if (code == WSAEWOULDBLOCK || code == WSAEINPROGRESS) return SocketError::WouldBlock;
    if (code == WSAECONNRESET) return SocketError::ConnectionReset;
    return SocketError::Other;
}

bool IsConnectionRefused(int code) { return code == WSAECONNREFUSED; }

bool ParseIpv4(const char* text, uint32_t* networkOrder) {
    if (!text) return false;
    // Four decimal parts of 0-255 and nothing else, as on POSIX (inet_addr
    // would take "1", octal and hexadecimal parts).
    uint32_t value = 0;
    int parts = 0;
    const char* p = text;
    while (parts < 4) {
        if (*p < '0' || *p > '9') return false;
        unsigned part = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // A leading zero may not start a longer part ("01").
            if (digits == 1 && part == 0) return false;
            part = part * 10 + static_cast<unsigned>(*p - '0');
            if (part > 255) return false;
            ++p;
            ++digits;
        }
        value = value << 8 | part;
        ++parts;
        if (parts < 4) {
            if (*p != '.') return false;
            ++p;
        }
    }
    if (*p != '\0') return false;
    *networkOrder = htonl(value);
    return true;
}

int TcpSocket() {
    if (!StartWinsock()) return Fail();
    return Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
}

int TcpConnect(int sock, uint32_t networkAddress, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = networkAddress;
    SetNonBlocking(sock, false);
    if (connect(SocketOf(sock), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return Fail();
    SetNonBlocking(sock, true);
    return 0;
}

int CloseSocket(int sock) { return closesocket(SocketOf(sock)) == 0 ? 0 : Fail(); }

int ShutdownSocket(int sock) { return shutdown(SocketOf(sock), SD_BOTH) == 0 ? 0 : Fail(); }

int WaitSocket(int sock, bool forWrite, long timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(SocketOf(sock), &set);
    // A failed connection shows as an exception, not as readable.
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(SocketOf(sock), &failed);
    timeval tv{};
    const int r = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &failed, ToTimeval(timeoutMs, &tv));
    if (r == SOCKET_ERROR) return Fail();
    return r > 0 ? 1 : 0;
}

long Recv(int sock, void* buf, size_t n) {
    SetNonBlocking(sock, true);
    const int r = recv(SocketOf(sock), static_cast<char*>(buf), static_cast<int>(n), 0);
    // After ShutdownSocket POSIX reads the end of the stream; Winsock reports
    // WSAESHUTDOWN. Both mean the same to the caller: the connection is over.
    if (r == SOCKET_ERROR && WSAGetLastError() == WSAESHUTDOWN) return 0;
    if (r == SOCKET_ERROR) return Fail();
    return r;
}

long Send(int sock, const void* buf, size_t n) {
    SetNonBlocking(sock, true);
    const int r = send(SocketOf(sock), static_cast<const char*>(buf), static_cast<int>(n), 0);
    if (r == SOCKET_ERROR) return Fail();
    return r;
}

int TcpListen(uint32_t networkAddress, uint16_t port, int backlog, uint16_t* boundPort) {
    if (!StartWinsock()) return Fail();
    const int fd = Keep(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (fd < 0) return -1;
    // Nobody else may bind the port while it is ours (Windows' SO_REUSEADDR
    // would let them); a port in TIME_WAIT binds again without it anyway.
    const BOOL on = TRUE;
    setsockopt(SocketOf(fd), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkAddress;
    address.sin_port = htons(port);
    int size = sizeof address;
    if (bind(SocketOf(fd), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(SocketOf(fd), backlog) != 0 ||
        getsockname(SocketOf(fd), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        Fail();
        closesocket(SocketOf(fd));
        return -1;
    }
    if (boundPort) *boundPort = ntohs(address.sin_port);
    return fd;
}

int TcpAccept(int listener) {
    const int fd = Keep(accept(SocketOf(listener), nullptr, nullptr));
    // An accepted socket takes the listener's mode; the server waits for
    // its sockets itself.
    if (fd >= 0) SetNonBlocking(fd, false);
    return fd;
}

void SetResetOnClose(int sock) {
    const linger hard{1, 0};
    setsockopt(SocketOf(sock), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
}

bool SendAll(int sock, const void* buf, size_t n) {
    const char* bytes = static_cast<const char*>(buf);
    size_t sent = 0;
    while (sent < n) {
        const int k = send(SocketOf(sock), bytes + sent, static_cast<int>(n - sent), 0);
        if (k == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
            if (WaitSocket(sock, true, -1) < 0) return false;
            continue;
        }
        if (k <= 0) {
            if (k < 0) Fail();
            return false;
        }
        sent += static_cast<size_t>(k);
    }
    return true;
}

int WaitReadable(const int* socks, bool* ready, size_t count, long timeoutMs) {
    fd_set readable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&failed);
    size_t watched = 0;
    for (size_t i = 0; i < count; ++i) {
        ready[i] = false;
        if (socks[i] < 0) continue;
        FD_SET(SocketOf(socks[i]), &readable);
        FD_SET(SocketOf(socks[i]), &failed);
        ++watched;
    }
    timeval tv{};
    if (watched == 0) {
        // select refuses empty sets: nothing to watch is a plain wait.
        if (timeoutMs < 0) return 0;
        Sleep(static_cast<DWORD>(timeoutMs));
        return 0;
    }
    const int r = select(0, &readable, nullptr, &failed, ToTimeval(timeoutMs, &tv));
    if (r == SOCKET_ERROR) return Fail();
    for (size_t i = 0; i < count; ++i)
        ready[i] = socks[i] >= 0 && (FD_ISSET(SocketOf(socks[i]), &readable) || FD_ISSET(SocketOf(socks[i]), &failed));
    return r > 0 ? 1 : 0;
}

bool SocketWaker::Open() {
    Close();
    if (!StartWinsock()) return false;
    // A datagram socket on loopback that sends to itself: select sees it
    // readable until Drain takes the datagrams.
    const int fd = Keep(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(SocketOf(fd), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(SocketOf(fd), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        connect(SocketOf(fd), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Fail();
        closesocket(SocketOf(fd));
        return false;
    }
    SetNonBlocking(fd, true);
    read_ = fd;
    write_ = fd;
    return true;
}

void SocketWaker::Close() {
    if (read_ >= 0) closesocket(SocketOf(read_));
    read_ = -1;
    write_ = -1;
}

void SocketWaker::Wake() {
    const char byte = 1;
    // A full buffer already wakes the thread.
    send(SocketOf(write_), &byte, 1, 0);
}

void SocketWaker::Drain() {
    char drain[64];
    while (recv(SocketOf(read_), drain, sizeof drain, 0) > 0) {
    }
}

}  // namespace kelvora::platform
