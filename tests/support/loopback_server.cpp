#include "support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kelvora::test {
namespace {
int Listen(uint16_t* port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 4) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof sa;
    getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return s;
}
}  // namespace

LoopbackServer::LoopbackServer(Handler handler) {
    listener_ = Listen(&port_);
    thread_ = std::thread([this, h = std::move(handler)] {
        int c = accept(listener_, nullptr, nullptr);
        if (c >= 0) {
            h(c);
            close(c);
        }
    });
}

LoopbackServer::~LoopbackServer() {
    shutdown(listener_, SHUT_RDWR);
    Join();
    close(listener_);
}

void LoopbackServer::Join() {
    if (thread_.joinable()) thread_.join();
}

uint16_t UnusedLoopbackPort() {
    uint16_t port = 0;
    int s = Listen(&port);
    close(s);
    return port;
}

std::vector<uint8_t> ReadExactly(int sock, size_t n) {
    std::vector<uint8_t> out(n);
    size_t got = 0;
    while (got < n) {
        ssize_t r = recv(sock, out.data() + got, n - got, 0);
        if (r <= 0) {
            out.resize(got);
            break;
        }
        got += static_cast<size_t>(r);
    }
    return out;
}

void WriteAllBytes(int sock, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = send(sock, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

}  // namespace kelvora::test
