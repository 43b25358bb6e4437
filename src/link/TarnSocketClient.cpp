/*
 * Wraps one blocking IPv4 TCP socket to the logger and reports every result as one of the class's
 * codes, logging each failure. Connect publishes a socket as the handle only after it has
 * connected. Close and Abort work on that handle under handleMutex_: Close takes it away and
 * closes it, while Abort only shuts it down. ReceiveExact and SendAll loop until every byte has
 * moved, and they wait on the socket before each call so that no call blocks beyond the idle limit
 * or the overall limit.
 */
#include "link/TarnSocketClient.h"

#include <cstring>

#include "log/diag_log.h"
#include "platform/process.h"
#include "platform/socket.h"

namespace kelvora {
namespace {
// Base name of this source file, as the diagnostic lines name it.
const char* SourceName() {
    // Keeps only the part after the last '/': "src/link/TarnSocketClient.cpp" gives
    // "TarnSocketClient.cpp", and a name without a slash is used whole.
    const char* f = __FILE__;
    const char* slash = std::strrchr(f, '/');
    return slash ? slash + 1 : f;
}
}  // namespace

TarnSocketClient::TarnSocketClient() = default;

TarnSocketClient::~TarnSocketClient() {
    if (socket_ != -1) Close();
}

int TarnSocketClient::LastError() { return platform::LastSocketError(); }

void TarnSocketClient::ClearLastError() { platform::SetLastSocketError(0); }

bool TarnSocketClient::IsConnectionReset(int error) {
    return platform::ClassifySocketError(error) == platform::SocketError::ConnectionReset;
}

int TarnSocketClient::Connect(const std::string& address, uint16_t port) {
    uint32_t addr = 0;
    // 255.255.255.255 is refused too: it is no logger's address.
    if (!platform::ParseIpv4(address.c_str(), &addr) || addr == 0xFFFFFFFFu) {
        TARN_LOG(2, "invalid ip address(%s) ", address.c_str());
        return kBadAddress;
    }
    // A socket still open from an earlier connection is closed first.
    if (socket_ != -1) Close();
    int s = platform::TcpSocket();
    if (s < 0) {
        TARN_LOG(2, "can not create ClientSocket(%d). ", LastError());
        return kError;
    }
    if (platform::TcpConnect(s, addr, port) == 0) {
        // The handle is set under the same lock that Close and Abort take, so neither of them can
        // act on a socket that is only half set up.
        std::lock_guard<std::mutex> g(handleMutex_);
        socket_ = s;
        TARN_LOG(2, "Succeed in connecting to DataLog(%s).", address.c_str());
        return kOk;
    }
    // The error is saved before logging and closing, then put back, so LastError reports the
    // connect failure and not whatever closing the socket left behind.
    int err = LastError();
    TARN_LOG(2, "ClientSocket can not connect to DataLog(IP:%s Port:%u) due to error:%d  ", address.c_str(),
             static_cast<unsigned>(port), err);
    platform::CloseSocket(s);
    platform::SetLastSocketError(err);
    return kError;
}

int TarnSocketClient::Close() {
    std::lock_guard<std::mutex> g(handleMutex_);
    // The exchange leaves -1 behind, so a second Close finds nothing to close and returns 0
    // instead of closing a handle number twice.
    int s = socket_.exchange(-1);
    if (s == -1) return 0;
    return platform::CloseSocket(s);
}

void TarnSocketClient::Abort() {
    std::lock_guard<std::mutex> g(handleMutex_);
    // The handle is left open on purpose, because the exchange that is blocked on it closes it
    // after its wait fails.
    int s = socket_;
    if (s != -1) platform::ShutdownSocket(s);
}

int TarnSocketClient::Wait(int sock, unsigned ms, bool forWrite) {
    if (sock == -1) return kClosed;
    // An ms of 0 is passed on as -1, which waits without a limit; a result of 0 from the wait
    // means the time ran out.
    int r = platform::WaitSocket(sock, forWrite, ms == 0 ? -1L : static_cast<long>(ms));
    if (r == 0) return kTimeout;
    if (r < 0) {
        TARN_LOG(2, "select error(%d).%s-%d ", LastError(), SourceName(), __LINE__);
        return kError;
    }
    return kOk;
}

int TarnSocketClient::WaitReadable(int sock, unsigned ms) { return Wait(sock, ms, false); }

int TarnSocketClient::WaitWritable(int sock, unsigned ms) { return Wait(sock, ms, true); }

int TarnSocketClient::ReceiveExact(int sock, uint8_t* buffer, size_t n, unsigned limitMs) {
    if (sock == -1) return kClosed;
    // The idle limit is read once, so a change to it during a read does not alter the running
    // window.
    const unsigned idle = recvIdleTimeout;
    const uint64_t start = platform::TickCount();
    uint64_t lastProgress = start;
    while (n > 0) {
        // Wait for the next bytes, never longer than the idle limit or what is
        // left of the whole limit: a frame cut short must not hold the link.
        const uint64_t now = platform::TickCount();
        // Example: with idle 5000, limitMs 8000, last progress at 4000 and now at 6000, idle gives
        // left 3000 and total gives 2000, so the wait is 2000 and the log names 8000.
        uint64_t left = lastProgress + idle > now ? lastProgress + idle - now : 0;
        unsigned bound = idle;
        if (limitMs != 0) {
            const uint64_t total = start + limitMs > now ? start + limitMs - now : 0;
            if (total < left) {
                left = total;
                bound = limitMs;
            }
        }
        // A left of 0 means a limit has already passed, so this is treated as a timeout without
        // waiting.
        int r = left == 0 ? 0 : platform::WaitSocket(sock, false, static_cast<long>(left));
        if (r < 0) {
            TARN_LOG(2, "recv error:%d.%s-%d", LastError(), SourceName(), __LINE__);
            return kError;
        }
        // A timeout here returns -1, not -2, as the header states.
        if (r == 0) {
            TARN_LOG(2, "Do not recv any data in %d ms. :%d.%s-%d", static_cast<int>(bound), LastError(), SourceName(),
                     __LINE__);
            return kError;
        }
        long k = platform::Recv(sock, buffer, n);
        if (k < 0) {
            int err = LastError();
            // A would-block result after the socket was readable goes back to the loop and waits
            // again.
            if (platform::ClassifySocketError(err) == platform::SocketError::WouldBlock) continue;
            TARN_LOG(2, "recv error:%d.%s-%d", err, SourceName(), __LINE__);
            return kError;
        }
        // A receive of 0 bytes means the peer closed the connection in an orderly way.
        if (k == 0) return kClosed;
        buffer += k;
        n -= static_cast<size_t>(k);
        // Only the idle window restarts after progress; the overall limit still counts from start.
        lastProgress = platform::TickCount();
    }
    return kOk;
}

int TarnSocketClient::SendAll(int sock, const uint8_t* buffer, size_t n) {
    if (sock == -1) return kClosed;
    while (n > 0) {
        long k = platform::Send(sock, buffer, n);
        if (k < 0) {
            int err = LastError();
            if (platform::ClassifySocketError(err) != platform::SocketError::WouldBlock) {
                TARN_LOG(2, "send error (%d).%s-%d", err, SourceName(), __LINE__);
                return kError;
            }
            // The peer makes no room: give up after the idle limit rather than wait for good.
            int w = WaitWritable(sock, recvIdleTimeout);
            // This returns -2 when the peer made no room in time, or -1 on a wait error.
            if (w != 0) return w;
            continue;
        }
        // A send that moves no bytes is an error, so the loop cannot spin without end.
        if (k == 0) return kError;
        buffer += k;
        n -= static_cast<size_t>(k);
    }
    return kOk;
}

}  // namespace kelvora
