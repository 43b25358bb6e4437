#include "link/TarnDataLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

#include "link/Decoders.h"
#include "link/checksum/checksum.h"
#include "link/function_codes.h"
#include "log/diag_log.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "platform/ui_dispatcher.h"

namespace kelvora {
namespace {
const char* SourceName() {
    const char* slash = std::strrchr(__FILE__, '/');
    return slash ? slash + 1 : __FILE__;
}

// The smallest answer the session can use: address, control and function
// code, one status or data byte, and the checksum.
constexpr uint16_t kMinAnswerBody = 6;

uint8_t FunctionOf(const Bytes& request) { return request.size() > 4 ? request[4] : 0; }
uint8_t ControlOf(const Bytes& request) { return request.size() > 3 ? request[3] : 0; }
// A function's name for the diagnostic lines, beside its hex code.
const char* NameOf(int code) {
    if (code < 0 || code > 255) return "no function";
    const std::string& name = fn::FunctionName(static_cast<uint8_t>(code));
    return name.empty() ? "unknown function" : name.c_str();
}

// The calling thread's last exchange: when its request went out, and what it came to.
thread_local std::chrono::steady_clock::time_point tSentAt;
thread_local ExchangeReport tReport;
// True on the connection thread: its exchanges are traced for Startup().
thread_local bool tOnScanThread = false;

// Milliseconds left until `deadline` (a tick count); at least 1 while any are left.
unsigned Left(uint64_t deadline) {
    const uint64_t now = platform::TickCount();
    return deadline > now ? static_cast<unsigned>(deadline - now) : 0;
}
}  // namespace

TarnDataLog::TarnDataLog(LinkTiming timing, UiDispatcher* dispatcher) : timing_(timing) {
    client_.recvIdleTimeout = timing_.recvIdleMs;
    dispatcher_ = dispatcher;
    uiThread_ = std::this_thread::get_id();
}

TarnDataLog::~TarnDataLog() { Shutdown(); }

// ---------------------------------------------------------------- threads

void TarnDataLog::StartScanThread() {
    std::lock_guard<std::mutex> g(threadMutex_);
    StartScanThreadLocked();
}

// A thread ending itself clears its flag and starts the other one under the
// same lock, so nobody joins a thread that still needs the lock.
void TarnDataLog::StartScanThreadLocked() {
    if (stopping_ || scanRunning_) return;
    if (scanThread_.joinable()) scanThread_.join();  // an ended run, not yet collected
    scanRunning_ = true;
    scanThread_ = std::thread(&TarnDataLog::ScanThread, this);
}

void TarnDataLog::StartVersionThread() {
    std::lock_guard<std::mutex> g(threadMutex_);
    StartVersionThreadLocked();
}

void TarnDataLog::StartVersionThreadLocked() {
    if (stopping_ || versionRunning_) return;
    if (versionThread_.joinable()) versionThread_.join();
    versionRunning_ = true;
    versionThread_ = std::thread(&TarnDataLog::VersionThread, this);
}

bool TarnDataLog::ScanThreadRunning() const {
    std::lock_guard<std::mutex> g(threadMutex_);
    return scanRunning_;
}

void TarnDataLog::Shutdown() {
    {
        std::lock_guard<std::mutex> g(threadMutex_);
        stopping_ = true;
    }
    stopEvent_.Set();
    keepAliveEvent_.Set();
    client_.Abort();  // an exchange in progress ends now, not after its wait
    for (;;) {
        std::thread scan, version;
        {
            std::lock_guard<std::mutex> g(threadMutex_);
            scan = std::move(scanThread_);
            version = std::move(versionThread_);
        }
        if (!scan.joinable() && !version.joinable()) break;
        if (scan.joinable()) scan.join();
        if (version.joinable()) version.join();
    }
    client_.Close();
}

void TarnDataLog::ScanThread() {
    TARN_LOG(2, "Harvo(%s) ScanThread ID(%d)", LoggerName().c_str(), platform::ThreadId());
    tOnScanThread = true;
    bool firstPass = true;
    uint64_t link = 0;
    for (;;) {
        try {
            if (!ConnectAndQueryVersion(firstPass, link)) break;
            firstPass = false;
            if (RunStartup(link)) {
                // A link dropped between the start-up's end and this thread's
                // end found the thread still running and started none: this
                // thread builds the link again. DropLink counts the generation
                // before it asks for a thread, so one of the two always sees it.
                std::lock_guard<std::mutex> g(threadMutex_);
                if (stopping_ || linkGeneration_.load() == link) {
                    scanRunning_ = false;
                    StartVersionThreadLocked();
                    return;
                }
                TARN_LOG(2, "Harvo(%s) link dropped as the start-up ended, connecting again", LoggerName().c_str());
                continue;
            }
            // The link was dropped during the start-up: connect again.
            TARN_LOG(2, "Harvo(%s) start-up broken off, connecting again", LoggerName().c_str());
        } catch (const std::exception& e) {
            TARN_LOG(2, "%.256s_line(%d)", e.what(), __LINE__);
        } catch (...) {
            TARN_LOG(2, "UnKnower ExCeption_line(%d)_File(%s)", __LINE__, SourceName());
        }
        firstPass = false;
    }
    std::lock_guard<std::mutex> g(threadMutex_);
    scanRunning_ = false;
    StartVersionThreadLocked();
}

// Connects, discards what a logger sends on connect and runs the first-connection
// queries; false when the session is stopping.
bool TarnDataLog::ConnectAndQueryVersion(bool firstPass, uint64_t& link) {
    for (;; firstPass = false) {
        if (!firstPass && stopEvent_.Wait(timing_.scanRetryMs)) return false;
        if (Stopping()) return false;
        ++connectAttempt_;
        {
            // The last attempt's socket goes under the lock: an exchange may still hold it.
            LockGuard g(transactionLock_);
            client_.Close();
            link = linkGeneration_.load();
        }
        startupTrace_.Set(StartupTrace{});
        int r = client_.Connect(IpAddress(), static_cast<uint16_t>(Port()));
        const bool refused = r != 0 && platform::IsConnectionRefused(TarnSocketClient::LastError());
        startupTrace_.Update([&](StartupTrace& t) {
            t.connect = r == 0    ? StartupTrace::Connect::kConnected
                        : refused ? StartupTrace::Connect::kRefused
                                  : StartupTrace::Connect::kFailed;
        });
        if (r != 0) {
            TARN_LOG(2, "DATALOG_ERROR_DISCONNECT: can not connect (%d)ms .(%d)", 5000, r);
            SetConnectionState(kDisconnected);
            continue;
        }
        TARN_LOG(2, "DATALOG_ERROR_DISCONNECT: can connect (%d)ms .(%d)", 5000, 0);
        DiscardGreeting();
        if (!LinkIntact(link)) continue;
        if (versionQueried) return true;
        if (GetLoggerVersion() == 0) {
            versionQueried = true;
            GetInstalledCapacity();
            GetExportFunctionState();
            if (!LinkIntact(link)) continue;
            return true;
        }
    }
}

void TarnDataLog::DiscardGreeting() {
    // No page exchange may interleave with the discard.
    LockGuard g(transactionLock_);
    const int sock = client_.Handle();
    if (client_.WaitReadable(sock, timing_.discardWaitMs) != 0) return;
    TARN_LOG(2, "DATALOG_ERROR_DISCONNECT: can connect11 (%d)ms .(%d)", 5000, 0);
    uint8_t discard[5];
    TarnSocketClient::ClearLastError();
    // A shorter greeting is waited for no longer than the greeting's own wait.
    const int r = client_.ReceiveExact(sock, discard, sizeof discard, timing_.discardWaitMs);
    if (r == TarnSocketClient::kClosed ||
        (r != 0 && TarnSocketClient::IsConnectionReset(TarnSocketClient::LastError()))) {
        TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        LinkLost(sock);
    }
}

// Identifies the logger and runs the start-up exchanges on the link of
// generation `link`. True when the thread is done (connected, or stopping);
// false when the link was dropped on the way and must be built again.
bool TarnDataLog::RunStartup(uint64_t link) {
    Identify();
    if (!LinkIntact(link)) return Stopping();
    const uint64_t silentMark = silentEnds_.load();
    if (!timeSynced) {
        if (SyncLoggerTime() == 0) {
            timeSynced = true;
            timeSyncNotice = true;
        }
        if (!LinkIntact(link)) return Stopping();
    }
    GetFirmwareVersion();
    if (!LinkIntact(link)) return Stopping();
    RunStartupQueries(link);
    // The logger identified itself and answered the start-up: the link is up
    // now, not only after the first keep-alive poll. When part of the start-up
    // went unanswered, the keep-alive's first answer decides instead.
    LockGuard g(transactionLock_);
    if (!LinkIntact(link) || client_.Handle() == -1) return Stopping();
    if (silentEnds_.load() == silentMark) SetConnectionState(kConnected);
    return true;
}

void TarnDataLog::Identify() {
    LockGuard g(transactionLock_);
    DrainInput();
    int version = LoggerVersion();
    uint8_t function = (version == 0 || version == 2 || version == 5) ? 0x00 : 0x61;
    Bytes request = BuildRequest(function);
    TraceStartupExchange(function);
    const int sock = client_.Handle();
    int r = client_.WaitWritable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "ERROR: cannot send data in (%d)ms .(%d)", 5000, r);
        CountOutcome(r == TarnSocketClient::kTimeout ? LinkOutcome::kTimedOut : LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return;
    }
    CountSent();
    if (client_.SendAll(sock, request.data(), request.size()) != 0) {
        CountOutcome(LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return;
    }
    r = client_.WaitReadable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "ERROR: Cannot receive data in (%d) ms .(%d)", 5000, r);
        if (r == TarnSocketClient::kTimeout) ++silentEnds_;
        CountOutcome(r == TarnSocketClient::kTimeout ? LinkOutcome::kTimedOut : LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return;
    }
    // Read as 23 bytes whatever its length field says.
    uint8_t reply[frame::kIdentifyReplySize] = {};
    r = client_.ReceiveExact(sock, reply, sizeof reply, timing_.exchangeWaitMs);
    if (r != 0) {
        // A reply cut short leaves no way to find the next frame.
        if (r == TarnSocketClient::kClosed) TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        CountOutcome(LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return;
    }
    uint16_t sum = Checksum16(reply + 2, 19);
    uint16_t stated = static_cast<uint16_t>((reply[21] << 8) | reply[22]);
    // A reply must carry the identification's own header: 23 zero bytes sum up
    // to their zero checksum and would wipe the serial number.
    const bool header = reply[2] == frame::kAddress && reply[3] == frame::kControl && reply[4] == function;
    if (sum != stated || !header || reply[5] == frame::kNak) {
        TARN_LOG(2, "Harvo_ID refused(%02X %02X %02X %02X) checksum %04X/%04X", reply[2], reply[3], reply[4], reply[5],
                 sum, stated);
        CountOutcome(sum != stated ? LinkOutcome::kChecksumError
                     : !header     ? LinkOutcome::kMalformed
                                   : LinkOutcome::kRefused,
                     true);
        LinkLost(sock);
        return;
    }
    CountOutcome(LinkOutcome::kOk, true);
    std::string serial;
    for (int i = 5; i <= 20 && reply[i] != 0; ++i) serial += static_cast<char>(reply[i]);
    TARN_LOG(2, "Harvo_ID(%s)", serial.c_str());
    if (SerialNumber() != serial) serialNumber_.Set(serial);
}

void TarnDataLog::RunStartupQueries(uint64_t link) {
    int version = LoggerVersion();
    if (version == 2) {
        GetApnSettings();
    } else if (version == 0 || version == 5) {
        for (int (TarnDataLog::*step)() :
             {&TarnDataLog::SendStartupRequest, &TarnDataLog::GetNetworkSettings, &TarnDataLog::GetFunctionSwitches,
              &TarnDataLog::GetPowerUnitInfo, &TarnDataLog::GetScaledCounter, &TarnDataLog::GetRealTimeData}) {
            if (!LinkIntact(link)) return;
            (this->*step)();
        }
        if (!LinkIntact(link)) return;
        // The LAN page reads what was decoded on its own (user-interface) thread.
        UiDispatcher* dispatcher = dispatcher_.load();
        if (lanReceiver_.load() && dispatcher) {
            dispatcher->Post([this] {
                if (NetworkSettingsReceiver* lan = lanReceiver_.load()) lan->LoadNetworkSettings();
            });
        }
    }
}

// Polls on a fixed period, start to start: a poll that waited its whole wait
// for a silent logger is followed by the next one at once, so twelve silent
// polls take twelve periods.
void TarnDataLog::VersionThread() {
    int failures = 0;
    uint64_t link = linkGeneration_.load();
    uint64_t next = platform::TickCount() + timing_.pollPeriodMs;
    for (;;) {
        if (keepAliveEvent_.Wait(Left(next)) || Stopping()) break;
        next = platform::TickCount() + timing_.pollPeriodMs;
        try {
            // While the connection thread builds a link, it owns it.
            if (ScanThreadRunning()) {
                failures = 0;
                continue;
            }
            if (linkGeneration_.load() != link) {
                link = linkGeneration_.load();
                failures = 0;
            }
            TARN_LOG(2, "读取软件版本号线程ID(%d)", platform::ThreadId());
            if (LogLevelOn(5)) {
                WriteLog("GetHarvoVersionFromNetwork");
                WriteLog("GetHarvoVersionFromNetwork");
            }
            if (GetLoggerVersion() == 0) {
                failures = 0;
                LockGuard g(transactionLock_);
                if (LinkIntact(link) && client_.Handle() != -1) SetConnectionState(kConnected);
            } else if (++failures >= timing_.maxFailedPolls) {
                TARN_LOG(2, "无法获取软件版本号12次(%d)", 10);
                {
                    LockGuard g(transactionLock_);
                    if (LinkIntact(link)) {
                        client_.Close();
                        ++linkGeneration_;
                        SetConnectionState(kDisconnected);
                    }
                }
                // This thread's end and the new connection thread's start go under
                // one lock, so that thread's end can start a new keep-alive.
                std::lock_guard<std::mutex> g(threadMutex_);
                versionRunning_ = false;
                StartScanThreadLocked();
                return;
            }
        } catch (const std::exception& e) {
            TARN_LOG(2, "%.256s_line(%d)", e.what(), __LINE__);
        } catch (...) {
            TARN_LOG(2, "UnKnower ExCeption_line(%d)_File(%s)", __LINE__, SourceName());
        }
    }
    std::lock_guard<std::mutex> g(threadMutex_);
    versionRunning_ = false;
}

// ---------------------------------------------------------------- fields

std::string TarnDataLog::IpAddress() const { return ipAddress_.Get(); }
void TarnDataLog::SetIpAddress(const std::string& address) { ipAddress_.Set(address); }
int TarnDataLog::Port() const { return port_.Get(); }
void TarnDataLog::SetPort(int port) { port_.Set(port); }
std::string TarnDataLog::SerialNumber() const { return serialNumber_.Get(); }
std::string TarnDataLog::FirmwareVersion() const { return firmwareVersion_.Get(); }
void TarnDataLog::SetConnectionState(int state) {
    const int before = connectionState_.Update([state](int& current) {
        const int was = current;
        current = state;
        return was;
    });
    if (before == state) return;
    if (state == kConnected)
        counters_.Connected();
    else if (before == kConnected)
        counters_.Disconnected();
    char where[80];
    snprintf(where, sizeof where, "%s:%d", IpAddress().c_str(), Port());
    if (state == kConnected) {
        connectAttempt_ = 0;
        // The first connection of the run is no news; every later one is.
        if (!everConnected_.exchange(true)) return;
        PostLinkEvent(std::string("DataLogger connected again (") + where + ")!",
                      std::string("已重新连接DataLogger(") + where + ")!");
    } else if (before == kConnected) {
        PostLinkEvent(std::string("DataLogger connection lost (") + where + "), reconnecting...",
                      std::string("与DataLogger的连接已断开(") + where + ")，正在重新连接......");
    }
}
int TarnDataLog::GetConnectionState() const { return connectionState_.Get(); }

void TarnDataLog::RegisterNetworkSettingsReceiver(NetworkSettingsReceiver* lan) { lanReceiver_ = lan; }
void TarnDataLog::SetDispatcher(UiDispatcher* dispatcher) { dispatcher_ = dispatcher; }

void TarnDataLog::SetLinkEventSink(LinkEventSink sink) {
    std::lock_guard<std::mutex> g(linkSinkMutex_);
    linkSink_ = std::move(sink);
}

void TarnDataLog::MarkUiThread() { uiThread_ = std::this_thread::get_id(); }

// The event lists belong to the user-interface thread: the pair travels there.
void TarnDataLog::PostLinkEvent(const std::string& english, const std::string& chinese) {
    TARN_LOG(2, "%s", english.c_str());
    if (Stopping()) return;
    UiDispatcher* dispatcher = dispatcher_.load();
    LinkEventSink sink;
    {
        std::lock_guard<std::mutex> g(linkSinkMutex_);
        sink = linkSink_;
    }
    if (!dispatcher || !sink) return;
    dispatcher->Post([sink, english, chinese] { sink(english, chinese); });
}

// ---------------------------------------------------------------- transactions

void TarnDataLog::ResetConnection() {
    LockGuard g(transactionLock_, 0);
    if (!g.Entered()) {
        // An exchange holds the link, perhaps waiting for a silent logger: end
        // its wait now rather than wait for it.
        client_.Abort();
        LockGuard wait(transactionLock_);
        DropLink();
        return;
    }
    DropLink();
}

// Close, disconnected, and the connection thread builds a new link; one that
// is running already starts over, as the link it was building is gone.
void TarnDataLog::DropLink() {
    LockGuard g(transactionLock_);
    client_.Close();
    ++linkGeneration_;
    SetConnectionState(kDisconnected);
    StartScanThread();
}

// The stream of `sock` can no longer be trusted: the peer closed or reset it,
// a frame stopped arriving or announced a length the system cannot hold. The
// link is dropped at once, unless it was replaced meanwhile.
void TarnDataLog::LinkLost(int sock) {
    LockGuard g(transactionLock_);
    if (sock != -1 && client_.Handle() == sock) {
        DropLink();
        return;
    }
    if (client_.Handle() == -1) {
        // No link at all: make sure the connection thread is building one.
        SetConnectionState(kDisconnected);
        StartScanThread();
    }
}

// Frames that arrived late, before a new exchange. A frame that stops coming
// or cannot be framed ends the link: its stream position is lost.
void TarnDataLog::DrainInput() {
    LockGuard g(transactionLock_);
    for (;;) {
        const int sock = client_.Handle();
        if (client_.WaitReadable(sock, 1) != 0) return;
        uint8_t head[2];
        if (client_.ReceiveExact(sock, head, 2, timing_.exchangeWaitMs) != 0) {
            LinkLost(sock);  // readable but nothing to read: closed or reset
            return;
        }
        const uint16_t length = static_cast<uint16_t>((head[0] << 8) | head[1]);
        if (!BodyLengthAcceptable(length)) {
            TARN_LOG(2, "Bad length(%u) of a waiting frame", static_cast<unsigned>(length));
            LinkLost(sock);
            return;
        }
        Bytes stale(length);
        if (client_.ReceiveExact(sock, stale.data(), length, timing_.exchangeWaitMs) != 0) {
            LinkLost(sock);
            return;
        }
        TARN_LOG(2, "Stale frame(%02X %02X) %u bytes dropped [%s]", length > 1 ? stale[1] : 0,
                 length > 2 ? stale[2] : 0, static_cast<unsigned>(length), NameOf(length > 2 ? stale[2] : -1));
        CountStale();
    }
}

// The user-interface thread waits for another exchange no longer than its
// own wait, and not at all while the connection thread is building the link
// (its greeting and identification waits would add to the click's own); the
// session's threads and page workers wait as long as it takes.
unsigned TarnDataLog::LockWaitMs(unsigned ownWaitMs) const {
    if (std::this_thread::get_id() != uiThread_.load()) return CountedLock::kForever;
    if (GetConnectionState() != kConnected && ScanThreadRunning()) return 0;
    return ownWaitMs;
}

// Starts one exchange once its caller holds (or failed to get) the lock.
// An exchange that waited while the one before it found the logger silent
// gives up without sending: the logger is not answering, and its wait would
// only hold up the ones behind it.
bool TarnDataLog::OpenExchange(bool entered, uint64_t silentMark, const Bytes& request) {
    tReport = ExchangeReport{};
    if (!entered) {
        TARN_LOG(2, "Busy(%02X %02X) %d: another exchange holds the link [%s]", ControlOf(request), FunctionOf(request),
                 platform::ThreadId(), NameOf(FunctionOf(request)));
        return false;
    }
    if (silentEnds_.load() != silentMark) {
        TARN_LOG(2, "Not sent(%02X %02X) %d: the logger did not answer the exchange before [%s]", ControlOf(request),
                 FunctionOf(request), platform::ThreadId(), NameOf(FunctionOf(request)));
        return false;
    }
    if (client_.Handle() == -1) {
        // No link: nothing is sent and no outcome counted, so one outage
        // counts once (the exchange that lost the link), however many
        // requests the pages try meanwhile.
        TARN_LOG(2, "Not sent(%02X %02X) %d: no link [%s]", ControlOf(request), FunctionOf(request),
                 platform::ThreadId(), NameOf(FunctionOf(request)));
        LinkLost(-1);
        return false;
    }
    DrainInput();
    TraceStartupExchange(FunctionOf(request));
    return true;
}

void TarnDataLog::TraceStartupExchange(uint8_t function) {
    if (!tOnScanThread) return;
    startupTrace_.Update([&](StartupTrace& t) {
        t.function = function;
        t.outcome.reset();
    });
}

static void LogWaitFailure(bool slow, int result) {
    if (slow)
        TARN_LOG(2, "ERROR: Cannot receive data in (%d) s .(%d)", 120, result);
    else
        TARN_LOG(2, "ERROR: Cannot receive data in (%d) ms .(%d)", 5000, result);
}

// Reads answers until one carries the request's function code: frames of
// earlier requests that arrive late are dropped. The head of the answer must
// arrive within waitMs; the body then gets waitMs of its own.
TarnDataLog::Answer TarnDataLog::ReceiveAnswer(ExchangeKind kind, int sock, uint8_t function, unsigned waitMs,
                                               Bytes& body) {
    const bool query = kind == ExchangeKind::kQuery;
    const bool slow = kind == ExchangeKind::kSlow;
    const uint64_t headDeadline = platform::TickCount() + waitMs;
    for (;;) {
        body.clear();
        unsigned left = Left(headDeadline);
        int r = left == 0 ? TarnSocketClient::kTimeout : client_.WaitReadable(sock, left);
        if (r != 0) {
            if (query)
                TARN_LOG(2, "3 ERROR: Cannot Recv data in (%d) ms", static_cast<int>(waitMs));
            else
                LogWaitFailure(slow, r);
            if (r != TarnSocketClient::kTimeout) return Answer::kLost;
            ++silentEnds_;
            return Answer::kSilent;
        }
        uint8_t head[2];
        r = client_.ReceiveExact(sock, head, 2, std::max(1u, Left(headDeadline)));
        if (r != 0) {
            if (query)
                TARN_LOG(2, r == TarnSocketClient::kClosed ? "4  1 Recv Data Head Fail" : "4 2 Recv Data Head Fail");
            if (r == TarnSocketClient::kClosed) TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
            return Answer::kLost;
        }
        const uint16_t length = static_cast<uint16_t>((head[0] << 8) | head[1]);
        if (!BodyLengthAcceptable(length)) {
            // The body is not read, so nothing tells where the next frame starts.
            TARN_LOG(2, "Bad length(%u) of the answer to (%02X) [%s]", static_cast<unsigned>(length), function,
                     NameOf(function));
            return Answer::kLost;
        }
        body.assign(length, 0);
        const uint64_t bodyDeadline = platform::TickCount() + waitMs;
        r = client_.WaitReadable(sock, std::max(1u, Left(bodyDeadline)));
        if (r == 0) r = client_.ReceiveExact(sock, body.data(), length, std::max(1u, Left(bodyDeadline)));
        if (r != 0) {
            if (query) {
                TARN_LOG(2, "5 ERROR: Cannot receive data in (%d) ms .(%d)", static_cast<int>(waitMs), r);
                TARN_LOG(2, r == TarnSocketClient::kClosed ? "6 1 Recv Data Fail" : "6 2 Recv Data Fail");
            } else {
                LogWaitFailure(slow, r);
            }
            if (r == TarnSocketClient::kClosed) TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
            body.clear();
            return Answer::kLost;  // a frame cut short
        }
        if (length < kMinAnswerBody) {
            TARN_LOG(2, "Malformed answer(%02X): %u bytes [%s]", function, static_cast<unsigned>(length),
                     NameOf(function));
            return Answer::kMalformed;
        }
        if (CheckResponseBody(body.data(), length) != BodyCheck::Ok) {
            TARN_LOG(2, "Checksum error(%02X %02X) %d: %04X stated [%s]", body[1], body[2], platform::ThreadId(),
                     static_cast<unsigned>((body[length - 2] << 8) | body[length - 1]), NameOf(body[2]));
            return Answer::kBadChecksum;
        }
        if (body[2] == function) return Answer::kOk;
        TARN_LOG(2, "Stale frame(%02X %02X) dropped, waiting for (%02X) [%s, waiting for %s]", body[1], body[2],
                 function, NameOf(body[2]), NameOf(function));
        CountStale();
    }
}

LinkOutcome TarnDataLog::OutcomeOf(Answer answer) {
    switch (answer) {
        case Answer::kOk:
            return LinkOutcome::kOk;
        case Answer::kSilent:
            return LinkOutcome::kTimedOut;
        case Answer::kLost:
            return LinkOutcome::kLinkLost;
        case Answer::kMalformed:
            return LinkOutcome::kMalformed;
        case Answer::kBadChecksum:
            return LinkOutcome::kChecksumError;
    }
    return LinkOutcome::kLinkLost;
}

// The common road of set and clock requests: every failure of the exchange
// and every bad checksum resets the link. Gives the status byte, or -1.
int TarnDataLog::ExchangeForStatus(const Bytes& request, bool slow) {
    const int sock = client_.Handle();
    int r = client_.WaitWritable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "ERROR: Cannot send data in (%d) ms .(%d)", 5000, r);
        if (r == TarnSocketClient::kTimeout) ++silentEnds_;
        CountOutcome(r == TarnSocketClient::kTimeout ? LinkOutcome::kTimedOut : LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return -1;
    }
    CountSent();
    if (client_.SendAll(sock, request.data(), request.size()) != 0) {
        CountOutcome(LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return -1;
    }
    Bytes body;
    const Answer answer = ReceiveAnswer(slow ? ExchangeKind::kSlow : ExchangeKind::kSet, sock, FunctionOf(request),
                                        slow ? timing_.slowWaitMs : timing_.exchangeWaitMs, body);
    if (answer != Answer::kOk) {
        CountOutcome(OutcomeOf(answer), AnswerArrived(answer));
        LinkLost(sock);
        return -1;
    }
    const uint8_t status = StatusByte(body.data(), static_cast<uint16_t>(body.size()));
    if (status == frame::kNak)
        TARN_LOG(2, "Refused(%02X %02X) %d [%s]", body[1], body[2], platform::ThreadId(), NameOf(body[2]));
    // The clock setting is done on 0x01 or 0x03 only; anything but a refusal acknowledges a set request.
    const bool done = slow ? (status == 0x01 || status == 0x03) : status != frame::kNak;
    CountOutcome(done ? LinkOutcome::kOk : LinkOutcome::kRefused, true);
    return status;
}

int TarnDataLog::SendCommand(const Bytes& request) {
    const uint64_t silentMark = silentEnds_.load();
    LockGuard g(transactionLock_, LockWaitMs(timing_.exchangeWaitMs));
    if (!OpenExchange(g.Entered(), silentMark, request)) return -1;
    int status = ExchangeForStatus(request, false);
    // Anything but a refusal acknowledges a set request.
    return (status < 0 || status == frame::kNak) ? -1 : 0;
}

int TarnDataLog::SendSlowCommand(const Bytes& request) {
    const uint64_t silentMark = silentEnds_.load();
    LockGuard g(transactionLock_, LockWaitMs(timing_.exchangeWaitMs));
    if (!OpenExchange(g.Entered(), silentMark, request)) return -1;
    int status = ExchangeForStatus(request, true);
    return (status == 0x01 || status == 0x03) ? 0 : -1;
}

int TarnDataLog::QueryCommand(const Bytes& request, unsigned timeoutMs) {
    const uint64_t silentMark = silentEnds_.load();
    LockGuard g(transactionLock_, LockWaitMs(timeoutMs));
    if (!OpenExchange(g.Entered(), silentMark, request)) return -1;
    TARN_LOG(2, "Enter(%02X %02X) %d [%s]", ControlOf(request), FunctionOf(request), platform::ThreadId(),
             NameOf(FunctionOf(request)));
    const int sock = client_.Handle();
    int r = client_.WaitWritable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "1 ERROR: Cannot send data in (%d) ms .(%d)", 5000, r);
        // No room to send is a logger that does not read: the keep-alive judges it.
        if (r == TarnSocketClient::kTimeout) {
            ++silentEnds_;
            CountOutcome(LinkOutcome::kTimedOut, false);
        } else {
            CountOutcome(LinkOutcome::kLinkLost, false);
            LinkLost(sock);
        }
        return -1;
    }
    CountSent();
    if (client_.SendAll(sock, request.data(), request.size()) != 0) {
        TARN_LOG(2, "2 SendData Fail");
        CountOutcome(LinkOutcome::kLinkLost, false);
        LinkLost(sock);
        return -1;
    }
    Bytes body;
    const Answer answer = ReceiveAnswer(ExchangeKind::kQuery, sock, FunctionOf(request), timeoutMs, body);
    if (answer != Answer::kOk) CountOutcome(OutcomeOf(answer), AnswerArrived(answer));
    switch (answer) {
        case Answer::kOk:
            break;
        case Answer::kLost:
            LinkLost(sock);
            return -1;
        case Answer::kSilent:  // a logger that stays silent is the keep-alive's to judge
        case Answer::kMalformed:
        case Answer::kBadChecksum:  // the stream is still in step: keep the link
            return -1;
    }
    const uint16_t length = static_cast<uint16_t>(body.size());
    if (IsQueryRefusal(body.data(), length)) {
        TARN_LOG(2, "Refused(%02X %02X) %d [%s]", body[1], body[2], platform::ThreadId(), NameOf(body[2]));
        CountOutcome(LinkOutcome::kRefused, true);
        return -1;
    }
    const int decoded = Decode(body.data(), length);
    // An answer its decoder cannot read is as good as a malformed one.
    CountOutcome(decoded == 0 ? LinkOutcome::kOk : LinkOutcome::kMalformed, true);
    return decoded;
}

ExchangeReport TarnDataLog::LastExchange() { return tReport; }

ExchangeReport TarnDataLog::ProbeLoggerVersion() {
    tReport = ExchangeReport{};
    GetLoggerVersion();
    return tReport;
}

void TarnDataLog::CountSent() {
    tSentAt = std::chrono::steady_clock::now();
    tReport.sent = true;
    counters_.RequestSent();
}

void TarnDataLog::CountOutcome(LinkOutcome outcome, bool answered) {
    std::optional<double> roundTrip;
    if (answered && tReport.sent)
        roundTrip = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tSentAt).count();
    tReport.outcome = outcome;
    tReport.roundTripMs = roundTrip;
    if (tOnScanThread)
        startupTrace_.Update([&](StartupTrace& t) {
            t.outcome = outcome;
            t.answered = t.answered || answered;
            if (outcome != LinkOutcome::kOk && outcome != LinkOutcome::kStaleDiscarded)
                t.failures.emplace_back(t.function, outcome);
        });
    counters_.Count(outcome, roundTrip);
}

void TarnDataLog::CountStale() { counters_.Count(LinkOutcome::kStaleDiscarded); }

int TarnDataLog::Decode(const uint8_t* body, uint16_t length) {
    if (length < 3 || body[1] != frame::kControl) return -1;
    Decoder decoder = AllDecoders().Find(body[2]);
    if (!decoder) return 0;
    BodyReader reader(body, length);
    return decoder(*this, reader);
}

}  // namespace kelvora
