#include "support/loopback_server.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <fcntl.h>
#endif

#include <stdexcept>

#include "platform/socket.h"

namespace kelvora::test {
namespace {
uint32_t Loopback() {
    uint32_t address = 0;
    platform::ParseIpv4("127.0.0.1", &address);
    return address;
}

// Port 0 lets the system pick the port, which is written to *port. The function throws rather than
// return a bad socket, so a test fails as soon as it builds a server.
int Listen(uint16_t* port) {
    const int s = platform::TcpListen(Loopback(), 0, 4, port);
    if (s < 0) throw std::runtime_error("cannot listen on loopback");
    return s;
}
}  // namespace

LoopbackServer::LoopbackServer(Handler handler) {
    listener_ = Listen(&port_);
    // If accept fails, for example because the destructor shut the listener down, the handler
    // never runs.
    thread_ = std::thread([this, h = std::move(handler)] {
        int c = platform::TcpAccept(listener_);
        if (c >= 0) {
            h(c);
            platform::CloseSocket(c);
        }
    });
}

LoopbackServer::~LoopbackServer() {
#ifdef _WIN32
    // Winsock ends a waiting accept when the listener is closed, not shut down.
    platform::CloseSocket(listener_);
    Join();
#else
    // Shutting the listener down wakes the blocked accept so the join can return. The close comes
    // after the join, so the descriptor stays valid while the thread may still use it.
    platform::ShutdownSocket(listener_);
    Join();
    platform::CloseSocket(listener_);
#endif
}

void LoopbackServer::Join() {
    if (thread_.joinable()) thread_.join();
}

uint16_t UnusedLoopbackPort() {
    uint16_t port = 0;
    int s = Listen(&port);
    platform::CloseSocket(s);
    return port;
}

// Returns fewer than n bytes when the peer closes or a wait or receive fails. A would-block result
// on a non-blocking socket loops back to the wait, which has no time-out.
std::vector<uint8_t> ReadExactly(int sock, size_t n) {
    std::vector<uint8_t> out(n);
    size_t got = 0;
    while (got < n) {
        if (platform::WaitSocket(sock, false, -1) < 0) break;
        long r = platform::Recv(sock, out.data() + got, n - got);
        if (r < 0 && platform::ClassifySocketError(platform::LastSocketError()) == platform::SocketError::WouldBlock)
            continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    out.resize(got);
    return out;
}

void WriteAllBytes(int sock, const std::vector<uint8_t>& bytes) { platform::SendAll(sock, bytes.data(), bytes.size()); }

void SetNonBlocking(int sock) {
#ifdef _WIN32
    u_long on = 1;
    ioctlsocket(static_cast<SOCKET>(static_cast<unsigned>(sock)), FIONBIO, &on);
#else
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
#endif
}

}  // namespace kelvora::test
