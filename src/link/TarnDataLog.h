#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <utility>
#include <vector>

#include "link/CountedLock.h"
#include "link/LinkCounters.h"
#include "link/TarnSocketClient.h"
#include "link/frame.h"
#include "platform/event.h"

namespace kelvora {

class UiDispatcher;
class DecoderTable;

// Every time constant of the link; the defaults are the real values, tests shrink them.
struct LinkTiming {
    unsigned scanRetryMs = 3000;      // pause between connection attempts
    unsigned discardWaitMs = 2000;    // wait for the 5 bytes a logger may send on connect
    unsigned exchangeWaitMs = 5000;   // socket waits of Identify, set requests and queries
    unsigned realTimeWaitMs = 15000;  // GetRealTimeData
    unsigned slowWaitMs = 120000;     // clock setting
    unsigned pollPeriodMs = 5000;     // keep-alive poll
    int maxFailedPolls = 12;
    unsigned recvIdleMs = 5000;  // ReceiveExact's tolerated pause
};

enum ConnectionState : int32_t { kConnected = 1, kDisconnected = 2 };

struct InverterEntry {
    std::string serial;  // up to 16 characters
    int status = 0;      // 0 = offline
    bool operator==(const InverterEntry&) const = default;
};

// A clock value as the logger takes it (year is the full year here).
struct ClockValue {
    int year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The values the session's own queries decode. Read them with Core(), write
// them with UpdateCore(): decoders run on whichever thread queried.
struct CoreData {
    int32_t loggerVersion = 0;
    std::vector<InverterEntry> inverterList;
    std::string networkTexts[4] = {"192.168.1.200", "255.255.255.0", "192.168.1.254", "192.168.1.253"};
    std::string apnTexts[3];
    bool dhcpEnabled = false;
    bool powerInKw = false;
    bool arcbEnabled = false, dredEnabled = false, rcrEnabled = false, hvExportLimitEnabled = false;
    bool PowerCompensationFlag = false;
    std::string realTimeTexts[12];
    std::string capacityTexts[3];
    // The numbers the texts above show, exact: the texts round the logger's
    // values to their decimals (real-time values as singles).
    double realTimeValues[12] = {};
    double capacityValues[3] = {};  // installed capacity (kW), CT ratio, upper power limit (kW)
};

// What the calling thread's last exchange came to.
struct ExchangeReport {
    bool sent = false;                   // the request went out
    std::optional<LinkOutcome> outcome;  // empty: the exchange never got the link
    std::optional<double> roundTripMs;   // when an answer arrived
};

// How far the connection thread got on its latest attempt, for a caller
// that must say why no link came up (kelvora-cli). Kept beside the
// exchanges; nothing on the wire.
struct StartupTrace {
    enum class Connect { kNotTried, kRefused, kFailed, kConnected };
    Connect connect = Connect::kNotTried;
    int function = -1;                   // the function code of the exchange under way or last ended; -1 none yet
    std::optional<LinkOutcome> outcome;  // how that exchange ended; empty while it is under way
    bool answered = false;               // the logger answered some exchange of this attempt
    // Every exchange of this attempt that did not end well, in order: the
    // start-up goes on past most of them, so the latest exchange alone
    // would hide them.
    std::vector<std::pair<int, LinkOutcome>> failures;
};

// The LAN page's side of the connection thread.
class NetworkSettingsReceiver {
public:
    virtual ~NetworkSettingsReceiver() = default;
    virtual void LoadNetworkSettings() = 0;
};

class TarnDataLog {
public:
    explicit TarnDataLog(LinkTiming timing = {}, UiDispatcher* dispatcher = nullptr);
    ~TarnDataLog();  // stops and joins the background threads
    TarnDataLog(const TarnDataLog&) = delete;
    TarnDataLog& operator=(const TarnDataLog&) = delete;

    // --- threads
    void StartScanThread();
    void StartVersionThread();
    // Stops both threads and waits for them (tests; the program never calls it).
    void Shutdown();
    bool ScanThreadRunning() const;

    // --- connection fields
    std::string IpAddress() const;
    void SetIpAddress(const std::string& address);
    int Port() const;
    void SetPort(int port);
    std::string SerialNumber() const;
    std::string FirmwareVersion() const;
    void SetConnectionState(int state);
    int GetConnectionState() const;
    // Connection attempts of the connection thread since the link was last up;
    // 0 once connected.
    int ConnectAttempt() const { return connectAttempt_.load(); }
    // Counts the links dropped so far: a reader that saw a change knows the
    // link went down in between, however fast it came back.
    uint64_t LinkGeneration() const { return linkGeneration_.load(); }
    std::string FoundAddress() const { return foundAddress_.Get(); }
    void SetFoundAddress(const std::string& a) { foundAddress_.Set(a); }
    std::string LoggerName() const { return loggerName_.Get(); }
    int LoggerVersion() const { return Core().loggerVersion; }

    std::atomic<bool> versionQueried{false};
    // Set before StartScanThread, the start-up leaves the logger's clock alone
    // (a session that must not change the logger, as kelvora-cli's).
    std::atomic<bool> timeSynced{false};
    std::atomic<bool> timeSyncNotice{false};

    void SetClockToSet(const ClockValue& c) { clockToSet_.Set(c); }
    ClockValue ClockToSet() const { return clockToSet_.Get(); }

    // --- decoded data
    CoreData Core() const { return core_.Get(); }
    template <class F>
    auto UpdateCore(F&& f) {
        return core_.Update(std::forward<F>(f));
    }
    // Per-page decoded data, created on first use: Store<LanData>().Get().
    template <class T>
    LockedValue<T>& Store();

    // --- the UI side
    void RegisterNetworkSettingsReceiver(NetworkSettingsReceiver* lan);
    void SetDispatcher(UiDispatcher* dispatcher);
    // Gets the event pairs that tell the user the link was lost or is back,
    // on the user-interface thread (through the dispatcher).
    using LinkEventSink = std::function<void(const std::string& english, const std::string& chinese)>;
    void SetLinkEventSink(LinkEventSink sink);
    // The calling thread becomes the user-interface thread (by default the one
    // that made the session): its exchanges wait for another one's no longer
    // than their own wait.
    void MarkUiThread();

    // --- transactions: 0 success, -1 failure
    int SendCommand(const Bytes& frame);
    int QueryCommand(const Bytes& frame, unsigned timeoutMs);
    int QueryCommand(const Bytes& frame) { return QueryCommand(frame, timing_.exchangeWaitMs); }
    int SendSlowCommand(const Bytes& frame);
    void ResetConnection();
    void DrainInput();
    // Decodes a checked response body into the session (also used by tests).
    int Decode(const uint8_t* body, uint16_t length);

    // --- request builders of the session itself
    int SyncLoggerTime();
    int SetLoggerTime();
    int SendStartupRequest();
    int RestartLogger();
    int GetLoggerVersion();
    int GetFirmwareVersion();
    int GetNetworkSettings();
    int GetApnSettings();
    int GetFunctionSwitches();
    int GetPowerUnitInfo();
    int GetScaledCounter();
    int GetRealTimeData();
    int GetInstalledCapacity();
    int GetExportFunctionState();
    int GetInverterList();

    // --- link health: counters kept beside the exchanges, nothing on the wire
    LinkCounterSnapshot CounterSnapshot() const { return counters_.Snapshot(); }
    // What the calling thread's last exchange came to (a write names its failure by it).
    static ExchangeReport LastExchange();
    // One version query, as the keep-alive sends it, and what it came to.
    ExchangeReport ProbeLoggerVersion();
    // True while an exchange holds the link or waits for it.
    bool ExchangeInFlight() const { return transactionLock_.Count() > 0 || transactionLock_.Waiting() > 0; }

    StartupTrace Startup() const { return startupTrace_.Get(); }

    const LinkTiming& Timing() const { return timing_; }
    TarnSocketClient& Client() { return client_; }
    CountedLock& TransactionLock() { return transactionLock_; }

    // Writes the serial number learnt by Identify (also used by tests).
    void SetSerialNumber(const std::string& s) { serialNumber_.Set(s); }
    void SetFirmwareVersion(const std::string& s) { firmwareVersion_.Set(s); }

private:
    struct StoreBase {
        virtual ~StoreBase() = default;
    };
    template <class T>
    struct StoreOf : StoreBase {
        LockedValue<T> value;
    };

    void ScanThread();
    void VersionThread();
    // false when the thread is told to stop; `link` is the generation the start-up runs on
    bool ConnectAndQueryVersion(bool firstPass, uint64_t& link);
    void StartScanThreadLocked();
    void StartVersionThreadLocked();
    void Identify();
    void RunStartupQueries(uint64_t link);
    int SetClock(const ClockValue& c, bool automatic);
    // The status byte of a set or clock request's answer, or -1.
    int ExchangeForStatus(const Bytes& request, bool slow);
    bool Stopping() const { return stopping_.load(); }

    enum class ExchangeKind { kQuery, kSet, kSlow };
    enum class Answer { kOk, kSilent, kLost, kMalformed, kBadChecksum };
    static LinkOutcome OutcomeOf(Answer answer);
    static bool AnswerArrived(Answer answer) { return answer == Answer::kMalformed || answer == Answer::kBadChecksum; }
    Answer ReceiveAnswer(ExchangeKind kind, int sock, uint8_t function, unsigned waitMs, Bytes& body);
    unsigned LockWaitMs(unsigned ownWaitMs) const;
    bool OpenExchange(bool entered, uint64_t silentMark, const Bytes& request);
    void LinkLost(int sock);
    void DropLink();
    void DiscardGreeting();
    bool RunStartup(uint64_t link);
    bool LinkIntact(uint64_t link) const { return linkGeneration_.load() == link && !Stopping(); }
    void PostLinkEvent(const std::string& english, const std::string& chinese);
    // Counting: a request went out; an exchange ended (with its answer's round
    // trip when `answered`); a late frame was dropped.
    void CountSent();
    void CountOutcome(LinkOutcome outcome, bool answered);
    void CountStale();
    // The connection thread notes the exchange it begins, for Startup().
    void TraceStartupExchange(uint8_t function);

    LinkTiming timing_;
    TarnSocketClient client_;
    CountedLock transactionLock_;

    LockedValue<std::string> ipAddress_{"192.168.1.200"};
    LockedValue<int> port_{1234};
    LockedValue<std::string> serialNumber_;
    LockedValue<std::string> firmwareVersion_;
    LockedValue<std::string> foundAddress_;
    LockedValue<std::string> loggerName_;
    LockedValue<int> connectionState_{kDisconnected};
    LockedValue<ClockValue> clockToSet_;
    LockedValue<CoreData> core_;
    LockedValue<StartupTrace> startupTrace_;
    LinkCounters counters_;

    mutable std::mutex storesMutex_;
    std::map<std::type_index, std::unique_ptr<StoreBase>> stores_;

    std::atomic<NetworkSettingsReceiver*> lanReceiver_{nullptr};
    std::atomic<UiDispatcher*> dispatcher_{nullptr};

    mutable std::mutex threadMutex_;
    std::thread scanThread_, versionThread_;
    bool scanRunning_ = false, versionRunning_ = false;
    std::atomic<bool> stopping_{false};
    platform::AutoResetEvent stopEvent_, keepAliveEvent_;

    // Bumped whenever the link is dropped: a start-up or a keep-alive verdict
    // that began on an older link no longer applies.
    std::atomic<uint64_t> linkGeneration_{0};
    // Exchanges that ended because the logger did not answer in time.
    std::atomic<uint64_t> silentEnds_{0};
    std::atomic<int> connectAttempt_{0};
    std::atomic<bool> everConnected_{false};
    std::atomic<std::thread::id> uiThread_{};
    mutable std::mutex linkSinkMutex_;
    LinkEventSink linkSink_;
};

template <class T>
LockedValue<T>& TarnDataLog::Store() {
    std::lock_guard<std::mutex> g(storesMutex_);
    auto& slot = stores_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<StoreOf<T>>();
    return static_cast<StoreOf<T>*>(slot.get())->value;
}

}  // namespace kelvora
