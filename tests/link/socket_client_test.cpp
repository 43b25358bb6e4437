/*
 * Exercises TarnSocketClient against loopback servers from the test support code, checking its
 * return codes (0, kBadAddress, kError, kClosed, kTimeout) and the lines it leaves in the
 * diagnostic log. Each test gets a fresh client and temp directory, and SetUp points the
 * diagnostic log into that directory. Server callbacks get the accepted descriptor and run apart
 * from the test body, so values they set are read only after Join. Many callbacks end with
 * ReadExactly(c, 1) to keep the connection open until the client closes or aborts. The last test
 * walks a whole exchange: wait writable, send, wait readable, read a two-byte length, then read
 * and check the body.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/TarnSocketClient.h"
#include "link/checksum/checksum.h"
#include "link/frame.h"
#include "log/diag_log.h"
#include "platform/codepage.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using test::LoopbackServer;

class SocketClient : public ::testing::Test {
protected:
    void SetUp() override { diaglog::Redirect(dir.File("client.log")); }
    // An empty path ends the redirect, so later tests do not keep writing into this test's file.
    void TearDown() override { diaglog::Redirect(""); }
    // The log is UTF-16LE; the byte order mark is converted along with the rest, which is harmless
    // because callers only search the text.
    std::string LogText() { return platform::Utf16LeToUtf8(test::ReadFile(dir.File("client.log"))); }

    test::TempDir dir;
    TarnSocketClient client;
};

TEST_F(SocketClient, RefusesAddressesThatAreNotDottedIpv4WithoutTouchingTheNetwork) {
    // Each address is refused: an octet above 255, empty text, the broadcast address, a single
    // number, hex notation, a trailing space and letters.
    for (const char* address : {"192.168.1.256", "", "255.255.255.255", "1", "0x7f.1", "127.0.0.1 ", "a.b.c.d"}) {
        EXPECT_EQ(client.Connect(address, 1234), TarnSocketClient::kBadAddress) << address;
        // A handle of -1 shows no socket was created for a refused address.
        EXPECT_EQ(client.Handle(), -1) << address;
    }
    // Only the first address's log line is checked; its text ends with a space after the closing
    // parenthesis.
    EXPECT_NE(LogText().find("invalid ip address(192.168.1.256) "), std::string::npos);
}

TEST_F(SocketClient, RefusedConnectionIsAnErrorAndLeavesNoSocket) {
    // UnusedLoopbackPort gives a port with no listener, so the connect is refused.
    EXPECT_EQ(client.Connect("127.0.0.1", test::UnusedLoopbackPort()), TarnSocketClient::kError);
    EXPECT_EQ(client.Handle(), -1);
    EXPECT_NE(LogText().find("ClientSocket can not connect to DataLog(IP:127.0.0.1 Port:"), std::string::npos);
}

TEST_F(SocketClient, OperationsWithoutSocketReportNoSocket) {
    uint8_t b[4] = {};
    // With handle -1 every wait, receive and send reports kClosed, and Close with no socket still
    // returns 0.
    EXPECT_EQ(client.WaitReadable(-1, 10), TarnSocketClient::kClosed);
    EXPECT_EQ(client.WaitWritable(-1, 10), TarnSocketClient::kClosed);
    EXPECT_EQ(client.ReceiveExact(-1, b, 4), TarnSocketClient::kClosed);
    EXPECT_EQ(client.SendAll(-1, b, 4), TarnSocketClient::kClosed);
    EXPECT_EQ(client.Close(), 0);
}

TEST_F(SocketClient, PeerCloseGivesClosedOnReceiveAndSendsDoNotKillTheProcess) {
    LoopbackServer server([](int) {});  // accepts and closes at once
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 0);
    server.Join();
    uint8_t b[4];
    // A zero-length receive returns 0 at once, even though the peer has already closed.
    EXPECT_EQ(client.ReceiveExact(client.Handle(), b, 0), 0);  // nothing asked, nothing read
    EXPECT_EQ(client.ReceiveExact(client.Handle(), b, 4), TarnSocketClient::kClosed);
    // Writing into a closed connection fails with an error code, never SIGPIPE.
    Bytes big(1 << 20, 0x55);
    int r = 0;
    // The first send can land in the socket buffers before the peer's reset arrives, so up to five
    // 1 MiB sends are tried until one gives a nonzero result.
    for (int i = 0; i < 5 && r == 0; ++i) r = client.SendAll(client.Handle(), big.data(), big.size());
    EXPECT_EQ(r, TarnSocketClient::kError);
}

TEST_F(SocketClient, WaitReadableTimesOutThenSeesData) {
    std::atomic<bool> send{false};
    LoopbackServer server([&](int c) {
        while (!send) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        test::WriteAllBytes(c, {1, 2, 3});
        test::ReadExactly(c, 1);  // hold the connection until the client is done
    });
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 0);
    // Nothing is sent until the flag is set, so a 50 ms wait must report kTimeout.
    EXPECT_EQ(client.WaitReadable(client.Handle(), 50), TarnSocketClient::kTimeout);
    send = true;
    EXPECT_EQ(client.WaitReadable(client.Handle(), 0), 0);  // 0: no limit
    uint8_t b[3];
    EXPECT_EQ(client.ReceiveExact(client.Handle(), b, 3), 0);
    EXPECT_EQ(b[2], 3);
    client.Close();
}

TEST_F(SocketClient, ReceiveGivesUpAfterTheIdleLimitOnANonBlockingSocket) {
    LoopbackServer server([](int c) {
        test::WriteAllBytes(c, {9});
        test::ReadExactly(c, 1);
    });
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 0);
    // On a non-blocking socket a receive with nothing pending returns at once, so only
    // recvIdleTimeout stops the loop from spinning forever.
    test::SetNonBlocking(client.Handle());
    client.recvIdleTimeout = 150;
    uint8_t b[2];
    // The server sends one byte and then waits, so a request for two can never be met.
    EXPECT_EQ(client.ReceiveExact(client.Handle(), b, 2), TarnSocketClient::kError);
    EXPECT_NE(LogText().find("Do not recv any data in 150 ms."), std::string::npos);
    client.Close();
}

// The socket stays blocking, yet a frame cut short never holds the caller:
// the idle limit and the caller's own limit both end the wait.
TEST_F(SocketClient, ReceiveOnABlockingSocketEndsAtItsLimitWhenBytesStopComing) {
    LoopbackServer server([](int c) {
        test::WriteAllBytes(c, {9});
        test::ReadExactly(c, 1);
    });
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 0);
    struct Case {
        unsigned idleMs, limitMs, expectedMs;
    };
    uint8_t first = 0;
    // Consumes the single byte the server sent, so every later receive waits with no data at all.
    ASSERT_EQ(client.ReceiveExact(client.Handle(), &first, 1), 0);
    // The expected time is the shorter of the idle limit and the caller's limit, with 0 meaning no
    // caller limit: 150 idle alone ends at 150 ms, 5000 idle with 120 limit at 120 ms, and 100
    // idle with 3000 limit at 100 ms.
    for (Case c : {Case{150, 0, 150}, Case{5000, 120, 120}, Case{100, 3000, 100}}) {
        client.recvIdleTimeout = c.idleMs;
        uint8_t b[2];
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.ReceiveExact(client.Handle(), b, 2, c.limitMs), TarnSocketClient::kError);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(c.expectedMs - 10)) << c.idleMs << "/" << c.limitMs;
        EXPECT_LT(took, std::chrono::milliseconds(c.expectedMs + 500)) << c.idleMs << "/" << c.limitMs;
    }
    // Only the second case gives 120, so the message reports the caller's limit when that limit
    // ends the wait.
    EXPECT_NE(LogText().find("Do not recv any data in 120 ms."), std::string::npos);
    client.Abort();  // ends the server's read as well
    server.Join();
    client.Close();
}

// Abort ends a wait in another thread at once and leaves the handle to Close.
TEST_F(SocketClient, AbortEndsAWaitInAnotherThread) {
    LoopbackServer server([](int c) { test::ReadExactly(c, 1); });
    ASSERT_EQ(client.Connect("127.0.0.1", server.port()), 0);
    std::atomic<int> result{1};
    std::thread waiter([&] {
        uint8_t b[1];
        result = client.ReceiveExact(client.Handle(), b, 1, 10000);
    });
    // The 50 ms sleep lets the waiter enter its ten-second receive before Abort.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.Abort();
    waiter.join();
    // The aborted receive reports kClosed, while the handle stays open until Close, which still
    // returns 0.
    EXPECT_EQ(result, TarnSocketClient::kClosed);
    EXPECT_NE(client.Handle(), -1);
    EXPECT_EQ(client.Close(), 0);
    server.Join();
}

TEST_F(SocketClient, ConnectClosesTheEarlierSocket) {
    LoopbackServer first([](int c) { test::ReadExactly(c, 1); });
    ASSERT_EQ(client.Connect("127.0.0.1", first.port()), 0);
    LoopbackServer second([](int c) { test::ReadExactly(c, 1); });
    // The second Connect on the same client must close the first socket; otherwise the first
    // server's one-byte read never ends and Join below hangs.
    ASSERT_EQ(client.Connect("127.0.0.1", second.port()), 0);
    first.Join();  // returns only once the first socket has been closed
    client.Close();
}

// One whole exchange: request out, length and body in, checksum and status checked.
TEST_F(SocketClient, OneExchangeWithALoggerIsTracedInTheDiagnosticLog) {
    Bytes request = BuildRequest(0x44, {0x50});
    Bytes received;
    LoopbackServer logger([&](int c) {
        received = test::ReadExactly(c, request.size());
        // The first two bytes are a big-endian length: 0x00 << 8 | 0x06 gives 6, matching the six
        // body bytes that follow.
        test::WriteAllBytes(c, {0x00, 0x06, 0x01, 0x01, 0x44, 0x06, 0x00, 0x4C});
        test::ReadExactly(c, 1);
    });
    ASSERT_EQ(client.Connect("127.0.0.1", logger.port()), 0);
    ASSERT_EQ(client.WaitWritable(client.Handle(), 5000), 0);
    ASSERT_EQ(client.SendAll(client.Handle(), request.data(), request.size()), 0);
    ASSERT_EQ(client.WaitReadable(client.Handle(), 5000), 0);
    uint8_t head[2];
    ASSERT_EQ(client.ReceiveExact(client.Handle(), head, 2), 0);
    uint16_t length = static_cast<uint16_t>(head[0] << 8 | head[1]);
    Bytes body(length);
    ASSERT_EQ(client.ReceiveExact(client.Handle(), body.data(), length), 0);
    EXPECT_EQ(CheckResponseBody(body.data(), length), BodyCheck::Ok);
    EXPECT_EQ(StatusByte(body.data(), length), frame::kAck);
    // Closing ends the logger's one-byte read; Join then makes its write to received visible
    // before the comparison.
    client.Close();
    logger.Join();
    EXPECT_EQ(received, request);
    EXPECT_NE(LogText().find("Succeed in connecting to DataLog(127.0.0.1)."), std::string::npos);
}

}  // namespace
}  // namespace kelvora
