#include "link/TarnDataLog.h"

#include <cstring>
#include <exception>

#include "link/Decoders.h"
#include "link/checksum/checksum.h"
#include "log/diag_log.h"
#include "platform/process.h"
#include "platform/ui_dispatcher.h"

namespace kelvora {
namespace {
const char* SourceName() {
    const char* slash = std::strrchr(__FILE__, '/');
    return slash ? slash + 1 : __FILE__;
}
}  // namespace

TarnDataLog::TarnDataLog(LinkTiming timing, UiDispatcher* dispatcher) : timing_(timing) {
    client_.recvIdleTimeout = timing_.recvIdleMs;
    dispatcher_ = dispatcher;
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
    bool firstPass = true;
    for (;;) {
        try {
            if (!ConnectAndQueryVersion(firstPass)) break;
            Identify();
            if (!timeSynced) {
                if (SyncLoggerTime() == 0) {
                    timeSynced = true;
                    timeSyncNotice = true;
                }
            }
            GetFirmwareVersion();
            RunStartupQueries();
            break;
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
bool TarnDataLog::ConnectAndQueryVersion(bool firstPass) {
    for (;; firstPass = false) {
        if (!firstPass && stopEvent_.Wait(timing_.scanRetryMs)) return false;
        if (Stopping()) return false;
        int r = client_.Connect(IpAddress(), static_cast<uint16_t>(Port()));
        if (r != 0) {
            TARN_LOG(2, "DATALOG_ERROR_DISCONNECT: can not connect (%d)ms .(%d)", 5000, r);
            client_.Close();
            SetConnectionState(kDisconnected);
            continue;
        }
        TARN_LOG(2, "DATALOG_ERROR_DISCONNECT: can connect (%d)ms .(%d)", 5000, 0);
        {
            // No page exchange may interleave with the discard.
            LockGuard g(transactionLock_);
            if (client_.WaitReadable(client_.Handle(), timing_.discardWaitMs) == 0) {
                TARN_LOG(2, "DATALOG_ERROR_DISCONNECT: can connect11 (%d)ms .(%d)", 5000, 0);
                uint8_t discard[5];
                client_.ReceiveExact(client_.Handle(), discard, sizeof discard);
            }
        }
        if (versionQueried) return true;
        if (GetLoggerVersion() == 0) {
            versionQueried = true;
            GetInstalledCapacity();
            GetExportFunctionState();
            return true;
        }
    }
}

void TarnDataLog::Identify() {
    LockGuard g(transactionLock_);
    int version = LoggerVersion();
    uint8_t function = (version == 0 || version == 2 || version == 5) ? 0x00 : 0x61;
    Bytes request = BuildRequest(function);
    int sock = client_.Handle();
    int r = client_.WaitWritable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "ERROR: cannot send data in (%d)ms .(%d)", 5000, r);
        client_.Close();
        return;
    }
    if (client_.SendAll(sock, request.data(), request.size()) != 0) {
        client_.Close();
        return;
    }
    r = client_.WaitReadable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "ERROR: Cannot receive data in (%d) ms .(%d)", 5000, r);
        client_.Close();
        return;
    }
    uint8_t reply[frame::kIdentifyReplySize] = {};
    r = client_.ReceiveExact(sock, reply, sizeof reply);
    if (r == TarnSocketClient::kClosed) {
        TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        client_.Close();
        return;
    }
    if (r == TarnSocketClient::kError && TarnSocketClient::IsConnectionReset(TarnSocketClient::LastError())) {
        client_.Close();
        return;
    }
    uint16_t sum = Checksum16(reply + 2, 19);
    uint16_t stated = static_cast<uint16_t>((reply[21] << 8) | reply[22]);
    if (sum != stated || reply[5] == frame::kNak) {
        client_.Close();
        return;
    }
    std::string serial;
    for (int i = 5; i <= 20 && reply[i] != 0; ++i) serial += static_cast<char>(reply[i]);
    TARN_LOG(2, "Harvo_ID(%s)", serial.c_str());
    if (SerialNumber() != serial) serialNumber_.Set(serial);
}

void TarnDataLog::RunStartupQueries() {
    int version = LoggerVersion();
    if (version == 2) {
        GetApnSettings();
    } else if (version == 0 || version == 5) {
        SendStartupRequest();
        GetNetworkSettings();
        GetFunctionSwitches();
        GetPowerUnitInfo();
        GetScaledCounter();
        GetRealTimeData();
        // The LAN page reads what was decoded on its own (user-interface) thread.
        UiDispatcher* dispatcher = dispatcher_.load();
        if (lanReceiver_.load() && dispatcher) {
            dispatcher->Post([this] {
                if (NetworkSettingsReceiver* lan = lanReceiver_.load()) lan->LoadNetworkSettings();
            });
        }
    }
}

void TarnDataLog::VersionThread() {
    int failures = 0;
    for (;;) {
        if (keepAliveEvent_.Wait(timing_.pollPeriodMs) || Stopping()) break;
        try {
            TARN_LOG(2, "读取软件版本号线程ID(%d)", platform::ThreadId());
            if (LogLevelOn(5)) {
                WriteLog("GetHarvoVersionFromNetwork");
                WriteLog("GetHarvoVersionFromNetwork");
            }
            if (GetLoggerVersion() == 0) {
                SetConnectionState(kConnected);
                failures = 0;
            } else if (++failures >= timing_.maxFailedPolls) {
                TARN_LOG(2, "无法获取软件版本号12次(%d)", 10);
                {
                    LockGuard g(transactionLock_);
                    client_.Close();
                    SetConnectionState(kDisconnected);
                }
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
void TarnDataLog::SetConnectionState(int state) { connectionState_.Set(state); }
int TarnDataLog::GetConnectionState() const { return connectionState_.Get(); }

void TarnDataLog::RegisterNetworkSettingsReceiver(NetworkSettingsReceiver* lan) { lanReceiver_ = lan; }
void TarnDataLog::SetDispatcher(UiDispatcher* dispatcher) { dispatcher_ = dispatcher; }

// ---------------------------------------------------------------- transactions

void TarnDataLog::ResetConnection() {
    LockGuard g(transactionLock_);
    client_.Close();
    SetConnectionState(kDisconnected);
    StartScanThread();
}

void TarnDataLog::DrainInput() {
    LockGuard g(transactionLock_);
    for (;;) {
        int sock = client_.Handle();
        if (client_.WaitReadable(sock, 1) != 0) return;
        uint8_t head[2];
        if (client_.ReceiveExact(sock, head, 2) != 0) return;
        uint16_t length = static_cast<uint16_t>((head[0] << 8) | head[1]);
        if (client_.WaitReadable(sock, 1) != 0) return;
        Bytes stale(length);
        if (client_.ReceiveExact(sock, stale.data(), length) != 0) return;
    }
}

static void LogReceiveWait(bool slow, int result) {
    if (slow)
        TARN_LOG(2, "ERROR: Cannot receive data in (%d) s .(%d)", 120, result);
    else
        TARN_LOG(2, "ERROR: Cannot receive data in (%d) ms .(%d)", 5000, result);
}

// Reads the two length bytes and the body. Returns 0, or a failing step's
// result (-1 receive/wait failure, -4 closed); `body` is empty on failure.
int TarnDataLog::ReceiveResponse(unsigned waitMs, Bytes& body, bool slow) {
    int sock = client_.Handle();
    int r = client_.WaitReadable(sock, waitMs);
    if (r != 0) {
        LogReceiveWait(slow, r);
        return r;
    }
    uint8_t head[2];
    r = client_.ReceiveExact(sock, head, 2);
    if (r != 0) {
        if (r == TarnSocketClient::kClosed) TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        return r;
    }
    uint16_t length = static_cast<uint16_t>((head[0] << 8) | head[1]);
    if (!BodyLengthAcceptable(length)) return 1;  // malformed: handled as a checksum failure
    body.assign(length, 0);
    r = client_.WaitReadable(sock, waitMs);
    if (r != 0) {
        LogReceiveWait(slow, r);
        body.clear();
        return r;
    }
    r = client_.ReceiveExact(sock, body.data(), length);
    if (r != 0) {
        if (r == TarnSocketClient::kClosed) TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        body.clear();
        return r;
    }
    return 0;
}

// The common road of set and clock requests: every failure of the exchange
// and every bad checksum resets the link. Gives the status byte, or -1.
int TarnDataLog::ExchangeForStatus(const Bytes& request, bool slow) {
    int sock = client_.Handle();
    int r = client_.WaitWritable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "ERROR: Cannot send data in (%d) ms .(%d)", 5000, r);
        ResetConnection();
        return -1;
    }
    if (client_.SendAll(sock, request.data(), request.size()) != 0) {
        ResetConnection();
        return -1;
    }
    Bytes body;
    r = ReceiveResponse(slow ? timing_.slowWaitMs : timing_.exchangeWaitMs, body, slow);
    if (r != 0 || CheckResponseBody(body.data(), static_cast<uint16_t>(body.size())) != BodyCheck::Ok) {
        ResetConnection();
        return -1;
    }
    return StatusByte(body.data(), static_cast<uint16_t>(body.size()));
}

int TarnDataLog::SendCommand(const Bytes& request) {
    LockGuard g(transactionLock_);
    int status = ExchangeForStatus(request, false);
    // Anything but a refusal acknowledges a set request.
    return (status < 0 || status == frame::kNak) ? -1 : 0;
}

int TarnDataLog::SendSlowCommand(const Bytes& request) {
    LockGuard g(transactionLock_);
    int status = ExchangeForStatus(request, true);
    return (status == 0x01 || status == 0x03) ? 0 : -1;
}

int TarnDataLog::QueryCommand(const Bytes& request, unsigned timeoutMs) {
    LockGuard g(transactionLock_);
    TarnSocketClient::ClearLastError();
    // Only a reset tears the link down; other failures leave it for the keep-alive.
    auto fail = [this] {
        if (TarnSocketClient::IsConnectionReset(TarnSocketClient::LastError())) ResetConnection();
        return -1;
    };
    if (GetConnectionState() == kConnected) DrainInput();
    TARN_LOG(2, "Enter(%02X %02X) %d", request.size() > 3 ? request[3] : 0, request.size() > 4 ? request[4] : 0,
             platform::ThreadId());
    int sock = client_.Handle();
    int r = client_.WaitWritable(sock, timing_.exchangeWaitMs);
    if (r != 0) {
        TARN_LOG(2, "1 ERROR: Cannot send data in (%d) ms .(%d)", 5000, r);
        return fail();
    }
    if (client_.SendAll(sock, request.data(), request.size()) != 0) {
        TARN_LOG(2, "2 SendData Fail");
        return fail();
    }
    r = client_.WaitReadable(sock, timeoutMs);
    if (r != 0) {
        TARN_LOG(2, "3 ERROR: Cannot Recv data in (%d) ms", static_cast<int>(timeoutMs));
        return fail();
    }
    uint8_t head[2];
    r = client_.ReceiveExact(sock, head, 2);
    if (r == TarnSocketClient::kClosed) {
        TARN_LOG(2, "4  1 Recv Data Head Fail");
        TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        return fail();
    }
    if (r != 0) {
        TARN_LOG(2, "4 2 Recv Data Head Fail");
        return fail();
    }
    uint16_t length = static_cast<uint16_t>((head[0] << 8) | head[1]);
    // A length the system cannot hold is malformed and fails like a bad checksum.
    if (!BodyLengthAcceptable(length)) return -1;
    Bytes body(length, 0);
    r = client_.WaitReadable(sock, timeoutMs);
    if (r != 0) {
        TARN_LOG(2, "5 ERROR: Cannot receive data in (%d) ms .(%d)", static_cast<int>(timeoutMs), r);
        return fail();
    }
    r = client_.ReceiveExact(sock, body.data(), length);
    if (r == TarnSocketClient::kClosed) {
        TARN_LOG(2, "6 1 Recv Data Fail");
        TARN_LOG(2, "Harvo(%s) already close!", LoggerName().c_str());
        return fail();
    }
    if (r != 0) {
        TARN_LOG(2, "6 2 Recv Data Fail");
        return fail();
    }
    if (CheckResponseBody(body.data(), length) != BodyCheck::Ok) return -1;
    if (StatusByte(body.data(), length) == frame::kNak) return -1;
    return Decode(body.data(), length);
}

int TarnDataLog::Decode(const uint8_t* body, uint16_t length) {
    if (length < 3 || body[1] != frame::kControl) return -1;
    Decoder decoder = AllDecoders().Find(body[2]);
    if (!decoder) return 0;
    BodyReader reader(body, length);
    return decoder(*this, reader);
}

}  // namespace kelvora
