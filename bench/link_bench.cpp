// Costs of the wire layer: the checksum, one request/response over loopback
// through TarnSocketClient and through the session, next to a raw-socket
// ping-pong of the same sizes, so the client's overhead reads as a ratio.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "link/TarnDataLog.h"
#include "link/TarnSocketClient.h"
#include "link/checksum/checksum.h"
#include "link/frame.h"
#include "log/diag_log.h"
#include "sim/LoggerSimulator.h"

namespace {

using kelvora::Bytes;

// Answers every 7-byte version query with an 8-byte version frame.
class EchoLogger {
public:
    // The kernel picks the port because sin_port is left at 0, and getsockname reads it back. The
    // thread accepts one connection, gathers exactly 7 bytes per request across partial receives
    // and sends the same 8 bytes each time. It returns only when recv reports a close or an error,
    // so the client has to close before this object is destroyed or join would wait for ever.
    EchoLogger() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        listen(listener_, 1);
        socklen_t len = sizeof sa;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] {
            int c = accept(listener_, nullptr, nullptr);
            uint8_t in[7];
            // The reply is fixed and is not built from the request.
            const uint8_t out[8] = {0x00, 0x06, 0x01, 0x01, 0x09, 0x00, 0x00, 0x0B};
            for (;;) {
                size_t got = 0;
                while (got < sizeof in) {
                    ssize_t r = recv(c, in + got, sizeof in - got, 0);
                    if (r <= 0) {
                        close(c);
                        return;
                    }
                    got += static_cast<size_t>(r);
                }
                send(c, out, sizeof out, MSG_NOSIGNAL);
            }
        });
    }
    ~EchoLogger() {
        // This shutdown reaches only the listening socket. The thread leaves through its
        // connection, which the benchmarks close before this destructor runs.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    int listener_;
    uint16_t port_;
    std::thread thread_;
};

void BM_Checksum16(benchmark::State& state) {
    // The body has range(0) bytes of 0xA5. SetBytesProcessed turns the timing into bytes per
    // second.
    Bytes body(static_cast<size_t>(state.range(0)), 0xA5);
    for (auto _ : state) benchmark::DoNotOptimize(kelvora::Checksum16(body.data(), static_cast<long>(body.size())));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Checksum16)->Arg(5)->Arg(140)->Arg(2056);

// Version queries over a plain socket, with nothing of the client in between.
void RawVersionQueries(benchmark::State& state, uint16_t port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // The request is built once, outside the loop, so only the send and the receive are timed.
    Bytes request = kelvora::BuildRequest(9);
    uint8_t reply[8];
    for (auto _ : state) {
        send(s, request.data(), request.size(), MSG_NOSIGNAL);
        size_t got = 0;
        while (got < 8) got += static_cast<size_t>(recv(s, reply + got, 8 - got, 0));
    }
    close(s);
}

void BM_RawPingPong(benchmark::State& state) {
    EchoLogger logger;
    RawVersionQueries(state, logger.port());
}
// Real time is used because most of each round trip is spent waiting on the kernel and the echo
// thread. The benchmark thread's processor time would miss that.
BENCHMARK(BM_RawPingPong)->UseRealTime();

// Reads the same 8-byte reply as RawVersionQueries, as a 2-byte head and a 6-byte body, and waits
// up to 5000 ms before each step. Its time over BM_RawPingPong's is the client's overhead.
void BM_ClientRoundTrip(benchmark::State& state) {
    EchoLogger logger;
    kelvora::TarnSocketClient client;
    client.Connect("127.0.0.1", logger.port());
    Bytes request = kelvora::BuildRequest(9);
    for (auto _ : state) {
        int h = client.Handle();
        client.WaitWritable(h, 5000);
        client.SendAll(h, request.data(), request.size());
        client.WaitReadable(h, 5000);
        uint8_t head[2];
        client.ReceiveExact(h, head, 2);
        uint8_t body[6];
        client.WaitReadable(h, 5000);
        client.ReceiveExact(h, body, 6);
        benchmark::DoNotOptimize(kelvora::CheckResponseBody(body, 6));
    }
    client.Close();
}
BENCHMARK(BM_ClientRoundTrip)->UseRealTime();

// A whole query through the session (lock, drain, send, receive, check,
// decode) against the simulator.
void BM_SessionQuery(benchmark::State& state) {
    // The diagnostic log goes to /dev/null, so log writes are kept out of the timing. The session
    // is marked connected by hand once its client has connected.
    kelvora::diaglog::Redirect("/dev/null");
    kelvora::sim::LoggerSimulator logger;
    logger.Start();
    kelvora::TarnDataLog session;
    session.Client().Connect("127.0.0.1", logger.Port());
    session.SetConnectionState(kelvora::kConnected);
    for (auto _ : state) benchmark::DoNotOptimize(session.GetLoggerVersion());
    session.Shutdown();
}
BENCHMARK(BM_SessionQuery)->UseRealTime();

// The same raw loop against the simulator. Next to BM_RawPingPong it shows the simulator's own
// cost, and next to BM_SessionQuery the session's.
void BM_SimulatorRawQuery(benchmark::State& state) {
    kelvora::sim::LoggerSimulator logger;
    logger.Start();
    RawVersionQueries(state, logger.Port());
}
BENCHMARK(BM_SimulatorRawQuery)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
