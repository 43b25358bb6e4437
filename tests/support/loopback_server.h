#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kelvora::test {

// A one-connection TCP server on 127.0.0.1 with a system-chosen port. The
// handler runs on the server's thread with the accepted socket.
class LoopbackServer {
public:
    using Handler = std::function<void(int client)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    uint16_t port() const { return port_; }
    // Waits for the handler to return.
    void Join();

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
uint16_t UnusedLoopbackPort();

std::vector<uint8_t> ReadExactly(int sock, size_t n);
void WriteAllBytes(int sock, const std::vector<uint8_t>& bytes);
// Puts a socket into non-blocking mode.
void SetNonBlocking(int sock);

}  // namespace kelvora::test
