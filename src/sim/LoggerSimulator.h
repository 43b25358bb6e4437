#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/socket.h"
#include "sim/core_state.h"
#include "sim/handler_table.h"
#include "sim/sim_frame.h"
#include "sim/sim_model.h"

namespace kelvora::sim {

// What an injected fault does to the answer of a request.
enum class FaultKind {
    kRefuse,           // answer 0x15 without handling the request
    kBadChecksum,      // handle it, send the answer with a wrong checksum
    kDelay,            // handle it, send the answer delayMs later
    kNoAnswer,         // swallow the request, keep the connection
    kClose,            // close the connection instead of answering
    kReset,            // reset the connection (RST) instead of answering
    kOversized,        // send a frame whose length field exceeds 2056
    kTruncated,        // handle it, send only part of the answer, keep the connection
    kStaleFirst,       // handle it, send an old frame, then the answer
    kCloseAfterReply,  // handle it, answer, then close
};

struct Fault {
    static constexpr int kForever = -1;
    FaultKind kind = FaultKind::kRefuse;
    int times = kForever;             // requests it applies to
    int delayMs = 0;                  // kDelay
    int sendBytes = -1;               // kTruncated: bytes sent; -1 all but the checksum
    uint16_t oversizedLength = 3000;  // kOversized: the length field (body sent in full)
    Bytes staleFrame;                 // kStaleFirst: empty = an ACK frame of the same code

    static Fault Refuse(int times = kForever) { return Of(FaultKind::kRefuse, times); }
    static Fault BadChecksum(int times = kForever) { return Of(FaultKind::kBadChecksum, times); }
    static Fault Delay(int ms, int times = kForever) {
        Fault f = Of(FaultKind::kDelay, times);
        f.delayMs = ms;
        return f;
    }
    static Fault NoAnswer(int times = kForever) { return Of(FaultKind::kNoAnswer, times); }
    static Fault Close(int times = kForever) { return Of(FaultKind::kClose, times); }
    static Fault Reset(int times = kForever) { return Of(FaultKind::kReset, times); }
    static Fault Oversized(uint16_t length = 3000, int times = kForever) {
        Fault f = Of(FaultKind::kOversized, times);
        f.oversizedLength = length;
        return f;
    }
    static Fault Truncated(int sendBytes = -1, int times = kForever) {
        Fault f = Of(FaultKind::kTruncated, times);
        f.sendBytes = sendBytes;
        return f;
    }
    static Fault StaleFirst(Bytes frame = {}, int times = kForever) {
        Fault f = Of(FaultKind::kStaleFirst, times);
        f.staleFrame = std::move(frame);
        return f;
    }
    static Fault CloseAfterReply(int times = kForever) { return Of(FaultKind::kCloseAfterReply, times); }

private:
    static Fault Of(FaultKind kind, int times) {
        Fault f;
        f.kind = kind;
        f.times = times;
        return f;
    }
};

// Applies a fault to every function code without a fault of its own.
constexpr int kAnyFunction = -1;

// What the logger does with a code no handler answers for its version.
enum class UnsupportedReply { kRefuse, kSilent };

struct SimRequest {
    uint64_t sequence = 0;  // 0, 1, 2... in arrival order, across connections
    int connection = 0;     // 1 for the first accepted connection
    uint8_t address = 0;
    uint8_t control = 0;
    uint8_t function = 0;
    Bytes payload;
    bool checksumOk = true;  // a request with a bad checksum is recorded, not answered
    std::chrono::steady_clock::time_point received;
};

// The Harvo logger's side of the protocol on 127.0.0.1: accepts one
// connection at a time (a new one replaces the old), parses requests,
// answers them from a stateful model through the handler table, injects
// faults, and records every request. All methods are thread-safe.
class LoggerSimulator {
public:
    LoggerSimulator();
    ~LoggerSimulator();
    LoggerSimulator(const LoggerSimulator&) = delete;
    LoggerSimulator& operator=(const LoggerSimulator&) = delete;

    // Listens on 127.0.0.1:port (0: the system picks) and starts serving.
    // 0 on success, -1 when the socket cannot be set up or it already runs.
    int Start(uint16_t port = 0);
    // The same on another local IPv4 address ("127.0.0.2", or a test
    // namespace's own); -1 also when the address is no dotted IPv4 address.
    int Start(uint16_t port, const std::string& address);
    // Stops serving and joins the thread; safe to call twice.
    void Stop();
    bool Running() const;
    // The port it listens on; 0 when stopped.
    uint16_t Port() const;

    // --- the model ---
    // Runs `fn` on a page's state struct with the model locked.
    template <class T, class Fn>
    decltype(auto) WithState(Fn&& fn) {
        std::lock_guard lock(modelMutex_);
        return fn(model_.State<T>());
    }
    template <class T>
    T State() {  // a copy
        return WithState<T>([](T& s) { return s; });
    }
    CoreState Core() { return State<CoreState>(); }
    void SetVersion(int version);
    void SetSerial(const std::string& serial);
    void SetFirmware(const std::string& firmware);
    // The inverter list and the address table (addresses 1, 2, 3... with
    // factory registers) together.
    void SetInverters(std::vector<SimInverter> inverters);
    void SetRealTime(const std::array<int32_t, 11>& readings);
    // Makes the real-time, meter and environment readings move with this
    // clock (live_values.h); an empty function holds them still again.
    void SetLiveClock(std::function<int64_t()> clockMs);
    // The last clock a client set (7 bytes), if any.
    std::optional<std::array<uint8_t, 7>> Clock();
    // Replaces the handler of one code, for an answer no model state gives.
    void ReplaceHandler(uint8_t function, Handler handler, VersionSet versions = VersionSet::All());

    // --- behaviour ---
    void SetUnsupportedReply(UnsupportedReply reply);
    // Bytes sent right after accepting a connection (a real logger may send 5).
    void SetGreeting(Bytes bytes);
    // function: a code 0-255 or kAnyFunction. Replaces that code's fault.
    void InjectFault(int function, Fault fault);
    void ClearFault(int function);
    void ClearFaults();
    // Drops the current connection now (reset: with RST); accepting goes on.
    void DropConnection(bool reset = false);
    // How long a restart (function 0x99) keeps the logger away: the
    // connection drops after the acknowledgement and new ones are refused
    // until the delay has passed. A few seconds, as a real logger takes.
    void SetRestartDelay(std::chrono::milliseconds delay);
    // True while a restart keeps the logger away.
    bool Restarting() const;

    // --- what it received ---
    std::vector<SimRequest> Requests() const;
    std::vector<uint8_t> RequestedFunctions() const;
    // Waits until at least `count` requests (of `function`, when given) are
    // recorded since the last ClearRequests; false on time-out.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout,
                         std::optional<uint8_t> function = std::nullopt) const;
    void ClearRequests();
    int Connections() const;  // accepted so far
    bool WaitForConnections(int count, std::chrono::milliseconds timeout) const;
    // Called on the simulator's thread for every request (harvo-sim logs them).
    void SetRequestObserver(std::function<void(const SimRequest&)> observer);

private:
    struct Outgoing;
    void Serve();
    void Accept();
    void CloseClient(bool reset);
    bool ReadClient();
    void HandleFrame(const Bytes& frame);
    Outgoing Dispatch(const SimRequest& request);
    void Deliver(const Outgoing& out);
    bool SendAll(const Bytes& bytes);
    // Opens the listening socket on `port` (0: any); the bound port, or 0.
    uint16_t Listen(uint16_t port);
    void BeginRestart();
    // Poll time-out of the serving loop: -1 unless a restart is pending.
    int ListenerWaitMs();
    bool Pause(int ms);
    void Wake();

    mutable std::mutex lifeMutex_;  // Start / Stop
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> dropRequest_{0};  // 0 none, 1 close, 2 reset
    std::atomic<uint16_t> port_{0};
    uint32_t listenAddress_ = 0;  // network order; set by Start
    int listenFd_ = -1;           // -1 while a restart keeps the logger away
    std::atomic<bool> restarting_{false};
    std::chrono::steady_clock::time_point restartEnds_;  // serving thread only
    platform::SocketWaker waker_;                        // stops a wait of the serving thread
    // Owned by the serving thread.
    int clientFd_ = -1;
    int clientNumber_ = 0;
    Bytes inbox_;

    mutable std::mutex modelMutex_;  // model, handlers, faults, settings
    SimModel model_;
    HandlerTable handlers_;
    std::map<int, Fault> faults_;
    UnsupportedReply unsupported_ = UnsupportedReply::kRefuse;
    Bytes greeting_;
    std::chrono::milliseconds restartDelay_{4000};

    mutable std::mutex recordMutex_;  // requests, connections, observer
    mutable std::condition_variable recorded_;
    std::vector<SimRequest> requests_;
    uint64_t nextSequence_ = 0;
    int connections_ = 0;
    std::function<void(const SimRequest&)> observer_;
};

}  // namespace kelvora::sim
