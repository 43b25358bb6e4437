/*
 * POSIX socket helpers that return -1 on failure and save errno in a per-thread slot through Fail.
 * LastSocketError therefore returns the failing call's code even after later library calls. Client
 * calls (TcpSocket, TcpConnect, WaitSocket, Recv, Send) and server calls (TcpListen, TcpAccept,
 * SendAll) share that slot. WaitReadable polls several handles at once, among them a SocketWaker's
 * pipe. Another thread writes to that pipe in Wake, and the waiter empties it with Drain.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kelvora::platform {
namespace {
// Per thread, so a failure in one thread never overwrites the code another thread is about to
// read.
thread_local int lastError = 0;

// Must run right after the failing call, before anything else can change errno.
int Fail() {
    lastError = errno;
    return -1;
}
}  // namespace

int LastSocketError() { return lastError; }
void SetLastSocketError(int code) { lastError = code; }

SocketError ClassifySocketError(int code) {
    if (code == 0) return SocketError::None;
    // EINPROGRESS comes from a connect on a non-blocking socket; EAGAIN and EWOULDBLOCK may be the
    // same value.
    if (code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS) return SocketError::WouldBlock;
    if (code == ECONNRESET) return SocketError::ConnectionReset;
    return SocketError::Other;
}

bool IsConnectionRefused(int code) { return code == ECONNREFUSED; }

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
    // Any error but EINTR is reported at once.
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
    // SO_ERROR holds the background connect's outcome. It is copied into errno so Fail records it;
    // a refused port then gives ECONNREFUSED, which IsConnectionRefused recognises.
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
        // A negative timeout becomes -1, which makes poll wait without limit.
        int r = poll(&p, 1, timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return Fail();
        // An invalid or closed handle is reported as EBADF rather than as ready.
        if (r > 0 && (p.revents & POLLNVAL)) {
            errno = EBADF;
            return Fail();
        }
        // Error and hang-up events also count as ready, so the caller's next Recv or Send reports
        // them.
        return r > 0 ? 1 : 0;
    }
}

long Recv(int sock, void* buf, size_t n) {
    ssize_t r;
    do {
        // MSG_DONTWAIT makes only this call non-blocking, whatever O_NONBLOCK says on the socket.
        r = recv(sock, buf, n, MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    return static_cast<long>(r);
}

long Send(int sock, const void* buf, size_t n) {
    ssize_t r;
    do {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE.
        r = send(sock, buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    return static_cast<long>(r);
}

int TcpListen(uint32_t networkAddress, uint16_t port, int backlog, uint16_t* boundPort) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail();
    const int on = 1;
    // Lets the port be bound again while old connections on it linger in TIME_WAIT; the result is
    // not checked.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkAddress;
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // errno is saved before close, which could change it.
        lastError = errno;
        close(fd);
        return -1;
    }
    // With port 0, getsockname reads back the port the system picked.
    if (boundPort) *boundPort = ntohs(address.sin_port);
    return fd;
}

int TcpAccept(int listener) {
    const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    return fd < 0 ? Fail() : fd;
}

void SetResetOnClose(int sock) {
    // Linger 0: close sends RST and the peer sees ECONNRESET.
    const linger hard{1, 0};
    setsockopt(sock, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

bool SendAll(int sock, const void* buf, size_t n) {
    const char* bytes = static_cast<const char*>(buf);
    size_t sent = 0;
    while (sent < n) {
        // Without MSG_DONTWAIT this send waits for room, and the loop continues after partial
        // sends.
        const ssize_t k = send(sock, bytes + sent, n - sent, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        // A send of 0 bytes ends the loop as a failure without touching the saved error.
        if (k <= 0) {
            if (k < 0) lastError = errno;
            return false;
        }
        sent += static_cast<size_t>(k);
    }
    return true;
}

int WaitReadable(const int* socks, bool* ready, size_t count, long timeoutMs) {
    std::vector<pollfd> fds(count);
    // poll ignores negative handles, so -1 entries stay in place and keep indexes aligned with
    // socks.
    for (size_t i = 0; i < count; ++i) fds[i] = {socks[i], POLLIN, 0};  // poll skips -1
    int r;
    do {
        r = poll(fds.data(), fds.size(), timeoutMs < 0 ? -1 : static_cast<int>(timeoutMs));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return Fail();
    // Entries of -1 always come back false; any event, including hang-up or error, marks a handle
    // ready.
    for (size_t i = 0; i < count; ++i) ready[i] = socks[i] >= 0 && fds[i].revents != 0;
    return r > 0 ? 1 : 0;
}

bool SocketWaker::Open() {
    Close();
    int fds[2];
    // Both ends are non-blocking, so Wake never stalls on a full pipe and Drain stops once the
    // pipe is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read_ = fds[0];
    write_ = fds[1];
    return true;
}

void SocketWaker::Close() {
    // Each handle is reset to -1, so calling Close again, as the destructor does, closes nothing
    // twice.
    for (int* fd : {&read_, &write_}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void SocketWaker::Wake() {
    const char byte = 1;
    // A full pipe already wakes the thread.
    [[maybe_unused]] ssize_t written = write(write_, &byte, 1);
}

void SocketWaker::Drain() {
    char drain[64];
    // Reads until the pipe is empty, so several Wake calls fold into a single wake-up.
    while (read(read_, drain, sizeof drain) > 0) {
    }
}

}  // namespace kelvora::platform
