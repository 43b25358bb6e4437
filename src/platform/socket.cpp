#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kelvora::platform {
namespace {
thread_local int lastError = 0;

int Fail() {
    lastError = errno;
    return -1;
}
}  // namespace

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }

SocketError ClassifySocketError(int code) {
    if (code == 0) return SocketError::None;
    if (code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS) return SocketError::WouldBlock;
    if (code == ECONNRESET) return SocketError::ConnectionReset;
    return SocketError::Other;
}

bool ParseIpv4(const char* text, uint32_t* networkOrder) {
    if (!text) return false;
    in_addr a{};
    // inet_pton accepts only four decimal parts of 0-255, unlike inet_addr.
    if (inet_pton(AF_INET, text, &a) != 1) return false;
    *networkOrder = a.s_addr;
    return true;
}

int TcpSocket() {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return s < 0 ? Fail() : s;
}

int TcpConnect(int sock, uint32_t networkAddress, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = networkAddress;
    if (connect(sock, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) return 0;
    if (errno != EINTR) return Fail();
    // An interrupted connect goes on in the background; calling connect again
    // would only report EALREADY. Wait for it to end and take its outcome.
    pollfd p{sock, POLLOUT, 0};
    int r;
    do {
        r = poll(&p, 1, -1);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return Fail();
    if (error == 0) return 0;
    errno = error;
    return Fail();
}

int CloseSocket(int sock) { return close(sock) == 0 ? 0 : Fail(); }

int ShutdownSocket(int sock) { return shutdown(sock, SHUT_RDWR) == 0 ? 0 : Fail(); }

int WaitSocket(int sock, bool forWrite, long timeoutMs) {
    pollfd p{sock, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    for (;;) {
        int r = poll(&p, 1, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Fail();
        if (r > 0 && (p.revents & POLLNVAL)) {
            errno = EBADF;
            return Fail();
        }
        return r > 0 ? 1 : 0;
    }
}

long Recv(int sock, void* buf, size_t n) {
    ssize_t r;
    do {
        r = recv(sock, buf, n, MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    return static_cast<long>(r);
}

long Send(int sock, const void* buf, size_t n) {
    ssize_t r;
    do {
        r = send(sock, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    return static_cast<long>(r);
}

}  // namespace kelvora::platform
