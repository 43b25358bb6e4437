/*
 * Serves a simulated logger over TCP on one background thread. Start binds a listener and runs
 * Serve, which waits on a waker, the listener and at most one client socket; a newly accepted
 * connection replaces the current one. Bytes from the client are split into frames, and each frame
 * is recorded under recordMutex_ and shown to the observer. Each frame with a good checksum then
 * goes through Dispatch, where the handler table and injected faults, both held under modelMutex_,
 * decide the answer, and Deliver sends it. Setters and test queries run on other threads, and the
 * Wait methods block on recorded_ until enough requests or connections are recorded.
 */
#include "sim/LoggerSimulator.h"

#include <algorithm>
#include <cerrno>

#include "link/checksum/checksum.h"
#include "platform/socket.h"
#include "sim/handlers_modbus.h"
#include "sim/live_values.h"

namespace kelvora::sim {

// The result of one request: frames sent in order after an optional delay, how the connection ends
// afterwards, and whether a restart follows (which closes the connection whatever `end` says).
struct LoggerSimulator::Outgoing {
    enum class End { kKeep, kClose, kReset };
    std::vector<Bytes> frames;
    int delayMs = 0;
    End end = End::kKeep;
    bool restart = false;
};

LoggerSimulator::LoggerSimulator() : handlers_(BuildHandlerTable()) {}

LoggerSimulator::~LoggerSimulator() { Stop(); }

int LoggerSimulator::Start(uint16_t port) { return Start(port, "127.0.0.1"); }

// Returns -1 if already running, if the address is not IPv4, or if the waker or listener cannot be
// opened; the waker is closed again on a failed listen so a later Start can reopen it. Flags are
// reset before the thread starts so a second run does not inherit a stop or pending drop.
int LoggerSimulator::Start(uint16_t port, const std::string& address) {
    std::lock_guard life(lifeMutex_);
    if (thread_.joinable()) return -1;
    uint32_t listenAddress = 0;
    if (!platform::ParseIpv4(address.c_str(), &listenAddress)) return -1;
    listenAddress_ = listenAddress;
    if (!waker_.Open()) return -1;
    const uint16_t bound = Listen(port);
    if (bound == 0) {
        waker_.Close();
        return -1;
    }
    stop_ = false;
    dropRequest_ = 0;
    restarting_ = false;
    port_ = bound;
    thread_ = std::thread(&LoggerSimulator::Serve, this);
    return 0;
}

// Backlog of 4 on the saved listenAddress_; 0 means failure. Used by Start and again by
// ListenerWaitMs after a restart.
uint16_t LoggerSimulator::Listen(uint16_t port) {
    uint16_t bound = 0;
    const int fd = platform::TcpListen(listenAddress_, port, 4, &bound);
    if (fd < 0) return 0;
    listenFd_ = fd;
    return bound;
}

// stop_ is set before the wake so Serve's wait returns and sees it. The join comes before closing
// the listener because Serve uses listenFd_ until it exits; the client socket is closed by Serve
// itself.
void LoggerSimulator::Stop() {
    std::lock_guard life(lifeMutex_);
    if (!thread_.joinable()) return;
    stop_ = true;
    Wake();
    thread_.join();
    if (listenFd_ >= 0) platform::CloseSocket(listenFd_);
    listenFd_ = -1;
    waker_.Close();
    port_ = 0;
    restarting_ = false;
}

bool LoggerSimulator::Running() const {
    std::lock_guard life(lifeMutex_);
    return thread_.joinable();
}

uint16_t LoggerSimulator::Port() const { return port_; }

void LoggerSimulator::Wake() { waker_.Wake(); }

// Waits `ms` unless told to stop; false when stopping.
bool LoggerSimulator::Pause(int ms) {
    // A wake (from Stop or DropConnection) is drained and the loop rechecks stop_, so only
    // stopping cuts the pause short. A drop request waits for Serve's next turn. The +1 covers the
    // truncation to whole milliseconds: 120.4 ms left waits 121.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        const int wake = waker_.Handle();
        bool woken = false;
        if (platform::WaitReadable(&wake, &woken, 1, static_cast<long>(left.count()) + 1) > 0) waker_.Drain();
    }
    return false;
}

void LoggerSimulator::Serve() {
    while (!stop_) {
        // exchange(0) takes and clears the request in one step, so each DropConnection closes at
        // most once; 2 means reset.
        if (const int drop = dropRequest_.exchange(0)) CloseClient(drop == 2);
        // First, as it may listen again; the wait skips the entries of closed sockets (-1).
        const int waitMs = ListenerWaitMs();
        const int socks[3] = {waker_.Handle(), listenFd_, clientFd_};
        bool ready[3] = {false, false, false};
        // A failing wait ends the thread; the client is closed below and the listener is left for
        // Stop.
        if (platform::WaitReadable(socks, ready, 3, waitMs) < 0) break;
        if (ready[0]) waker_.Drain();
        if (stop_) break;
        // The old connection's requests go first, then a newcomer replaces it.
        if (ready[2] && !ReadClient()) CloseClient(false);
        if (ready[1]) Accept();
    }
    CloseClient(false);
}

// While restarting the logger has no listening socket, so connecting is
// refused as by a logger that is booting; afterwards it listens again on the
// same port.
void LoggerSimulator::BeginRestart() {
    // Copied under modelMutex_ because SetRestartDelay may change it from another thread;
    // restartEnds_ itself is only used on this thread.
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(modelMutex_);
        delay = restartDelay_;
    }
    restartEnds_ = std::chrono::steady_clock::now() + delay;
    // Away before the client can see its connection end.
    restarting_ = true;
    if (listenFd_ >= 0) platform::CloseSocket(listenFd_);
    listenFd_ = -1;
    CloseClient(false);
}

// Returns -1 while listening, leaving the wait to the sockets. During a restart it returns the
// time left plus one, so the wait ends just after the deadline. After the deadline it tries to
// listen on the same port, retrying every 50 ms until it succeeds, then clears restarting_.
int LoggerSimulator::ListenerWaitMs() {
    if (listenFd_ >= 0) return -1;
    constexpr int kRetryMs = 50;  // the port may still be held for a moment
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(restartEnds_ - std::chrono::steady_clock::now());
    if (left.count() > 0) return static_cast<int>(left.count()) + 1;
    if (Listen(port_) == 0) return kRetryMs;
    restarting_ = false;
    return -1;
}

// The new connection is accepted before the old one is closed, then numbered. The notify wakes
// WaitForConnections, and clientNumber_ tags every later request. A failed greeting send closes
// the new client.
void LoggerSimulator::Accept() {
    const int fd = platform::TcpAccept(listenFd_);
    if (fd < 0) return;
    CloseClient(false);
    clientFd_ = fd;
    {
        std::lock_guard lock(recordMutex_);
        clientNumber_ = ++connections_;
    }
    recorded_.notify_all();
    Bytes greeting;
    {
        std::lock_guard lock(modelMutex_);
        greeting = greeting_;
    }
    if (!greeting.empty() && !SendAll(greeting)) CloseClient(false);
}

// The inbox is cleared so a partial frame from one connection is never joined to bytes from the
// next.
void LoggerSimulator::CloseClient(bool reset) {
    if (clientFd_ < 0) return;
    // Linger 0: close sends RST and the client sees its connection reset.
    if (reset) platform::SetResetOnClose(clientFd_);
    platform::CloseSocket(clientFd_);
    clientFd_ = -1;
    inbox_.clear();
}

bool LoggerSimulator::SendAll(const Bytes& bytes) {
    return clientFd_ >= 0 && platform::SendAll(clientFd_, bytes.data(), bytes.size());
}

// false when the peer has gone.
bool LoggerSimulator::ReadClient() {
    uint8_t buffer[4096];
    const long n = platform::Recv(clientFd_, buffer, sizeof buffer);
    // A receive error counts as the peer gone unless it is only would-block; 0 bytes is an orderly
    // close.
    if (n < 0) return platform::ClassifySocketError(platform::LastSocketError()) == platform::SocketError::WouldBlock;
    if (n == 0) return false;
    inbox_.insert(inbox_.end(), buffer, buffer + n);
    Bytes frame;
    // Rechecks clientFd_ because a handled frame may close the connection (fault, restart, failed
    // send), which also empties the inbox.
    while (clientFd_ >= 0) {
        const RequestSplit split = TakeRequest(inbox_, &frame);
        // A length no request can have leaves no way to find the next frame.
        if (split == RequestSplit::kBadLength) return false;
        if (split == RequestSplit::kIncomplete) break;
        try {
            HandleFrame(frame);
        } catch (...) {
            // Out of memory or the like: drop this exchange, keep serving.
        }
    }
    return true;
}

// Fields taken by position: [2] address, [3] control, [4] function, then payload up to the last
// two bytes, which hold the checksum high byte first. For a 9-byte frame the payload is bytes 5–6
// and the sum covers bytes 2–6 (9−4 = 5 bytes), compared with frame[7]<<8 | frame[8].
void LoggerSimulator::HandleFrame(const Bytes& frame) {
    SimRequest request;
    request.connection = clientNumber_;
    request.address = frame[2];
    request.control = frame[3];
    request.function = frame[4];
    request.payload.assign(frame.begin() + 5, frame.end() - 2);
    const uint16_t sum = Checksum16(frame.data() + 2, static_cast<long>(frame.size() - 4));
    request.checksumOk = sum == (frame[frame.size() - 2] << 8 | frame.back());
    request.received = std::chrono::steady_clock::now();
    // Garbled requests are recorded too, and before any answer is sent. The observer is copied
    // under the lock and called after it is released.
    std::function<void(const SimRequest&)> observer;
    {
        std::lock_guard lock(recordMutex_);
        request.sequence = nextSequence_++;
        requests_.push_back(request);
        observer = observer_;
    }
    recorded_.notify_all();
    if (observer) observer(request);
    // A logger drops a garbled request; the client's wait runs out.
    if (!request.checksumOk) return;
    Deliver(Dispatch(request));
}

LoggerSimulator::Outgoing LoggerSimulator::Dispatch(const SimRequest& request) {
    using End = Outgoing::End;
    Outgoing out;
    std::lock_guard lock(modelMutex_);

    // A fault for this function wins over one for kAnyFunction. A positive `times` is counted down
    // and the fault removed when it reaches zero; any other count keeps it until cleared.
    std::optional<Fault> fault;
    auto it = faults_.find(request.function);
    if (it == faults_.end()) it = faults_.find(kAnyFunction);
    if (it != faults_.end()) {
        fault = it->second;
        if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
    }

    // These kinds replace the answer entirely and the handler never runs. Oversized pads with
    // oversizedLength − kMinBody zero bytes, or none when oversizedLength is below kMinBody.
    if (fault) {
        switch (fault->kind) {
            case FaultKind::kRefuse:
                out.frames.push_back(RefusalFrame(request.function));
                return out;
            case FaultKind::kNoAnswer:
                return out;
            case FaultKind::kClose:
                out.end = End::kClose;
                return out;
            case FaultKind::kReset:
                out.end = End::kReset;
                return out;
            case FaultKind::kOversized: {
                const size_t length = std::max<size_t>(fault->oversizedLength, kMinBody);
                out.frames.push_back(BuildFrame(request.function, Bytes(length - kMinBody, 0)));
                return out;
            }
            default:
                break;
        }
    }

    std::optional<Bytes> answer;
    // Handlers are only looked up for the expected control byte and the model's current version;
    // otherwise the request is refused or ignored, as unsupported_ says.
    const HandlerEntry* entry =
        request.control == kControl ? handlers_.Find(request.function, model_.State<CoreState>().version) : nullptr;
    if (!entry) {
        if (unsupported_ == UnsupportedReply::kRefuse) answer = RefusalFrame(request.function);
    } else {
        HandlerContext ctx(request.function, request.payload, model_);
        try {
            entry->handler(ctx);
        } catch (...) {
            // A handler's failure is the logger refusing, never the end of the thread.
            ctx.ReplyNak();
        }
        // A handler that sets no reply is answered with a bare acknowledgement; one that throws is
        // treated as a refusal.
        answer = ctx.replied() ? ctx.reply() : BuildFrame(request.function, Bytes{kAck});
        if (ctx.closeAfterReply()) out.end = End::kClose;
        if (ctx.restartAfterReply()) {
            out.end = End::kClose;
            out.restart = true;
        }
    }

    // These kinds alter or add to the handler's answer. For a 10-byte answer, Truncated with
    // sendBytes −1 keeps 8 bytes and with sendBytes 20 keeps 9, so at least one byte is always
    // cut. StaleFirst sends an extra frame before the real one.
    if (fault) {
        switch (fault->kind) {
            case FaultKind::kBadChecksum:
                if (answer) answer->back() ^= 0x5A;
                break;
            case FaultKind::kDelay:
                out.delayMs = fault->delayMs;
                break;
            case FaultKind::kTruncated:
                if (answer && answer->size() > 1) {
                    const size_t keep = fault->sendBytes < 0 ? answer->size() - 2
                                                             : std::min<size_t>(static_cast<size_t>(fault->sendBytes),
                                                                                answer->size() - 1);
                    answer->resize(keep);
                }
                break;
            case FaultKind::kStaleFirst:
                out.frames.push_back(fault->staleFrame.empty() ? BuildFrame(request.function, Bytes{kAck})
                                                               : fault->staleFrame);
                break;
            case FaultKind::kCloseAfterReply:
                out.end = End::kClose;
                break;
            default:
                break;
        }
    }
    if (answer) out.frames.push_back(std::move(*answer));
    return out;
}

// Runs on the Serve thread, so a delay holds up reading further requests; a stop during the pause
// sends nothing. A restart still begins after a failed send.
void LoggerSimulator::Deliver(const Outgoing& out) {
    if (out.delayMs > 0 && !Pause(out.delayMs)) return;
    for (const Bytes& frame : out.frames) {
        if (!SendAll(frame)) {
            CloseClient(false);
            if (out.restart) BeginRestart();
            return;
        }
    }
    if (out.restart) return BeginRestart();
    if (out.end != Outgoing::End::kKeep) CloseClient(out.end == Outgoing::End::kReset);
}

void LoggerSimulator::SetVersion(int version) {
    WithState<CoreState>([&](CoreState& s) { s.version = version; });
}

void LoggerSimulator::SetSerial(const std::string& serial) {
    WithState<CoreState>([&](CoreState& s) { s.serial = serial; });
}

void LoggerSimulator::SetFirmware(const std::string& firmware) {
    WithState<CoreState>([&](CoreState& s) { s.firmware = firmware; });
}

// The copy goes into ModbusState before `inverters` is moved into CoreState, and both happen under
// one lock so they change together.
void LoggerSimulator::SetInverters(std::vector<SimInverter> inverters) {
    std::lock_guard lock(modelMutex_);
    // The address table holds the same inverters, at addresses 1, 2, 3...
    model_.State<ModbusState>().SetInverters(inverters);
    model_.State<CoreState>().inverters = std::move(inverters);
}

void LoggerSimulator::SetLiveClock(std::function<int64_t()> clockMs) {
    WithState<LiveState>([&](LiveState& s) { s.clockMs = std::move(clockMs); });
}

void LoggerSimulator::SetRealTime(const std::array<int32_t, 11>& readings) {
    WithState<CoreState>([&](CoreState& s) { s.realTime = readings; });
}

std::optional<std::array<uint8_t, 7>> LoggerSimulator::Clock() {
    return WithState<CoreState>([](CoreState& s) { return s.clock; });
}

// Under modelMutex_ because Dispatch looks entries up while holding it.
void LoggerSimulator::ReplaceHandler(uint8_t function, Handler handler, VersionSet versions) {
    std::lock_guard lock(modelMutex_);
    handlers_.Replace(function, std::move(handler), std::move(versions));
}

void LoggerSimulator::SetUnsupportedReply(UnsupportedReply reply) {
    std::lock_guard lock(modelMutex_);
    unsupported_ = reply;
}

void LoggerSimulator::SetGreeting(Bytes bytes) {
    std::lock_guard lock(modelMutex_);
    greeting_ = std::move(bytes);
}

// A count of 0 is ignored; a new fault for the same function replaces the old one.
void LoggerSimulator::InjectFault(int function, Fault fault) {
    std::lock_guard lock(modelMutex_);
    if (fault.times == 0) return;
    faults_[function] = std::move(fault);
}

void LoggerSimulator::ClearFault(int function) {
    std::lock_guard lock(modelMutex_);
    faults_.erase(function);
}

void LoggerSimulator::ClearFaults() {
    std::lock_guard lock(modelMutex_);
    faults_.clear();
}

void LoggerSimulator::SetRestartDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(modelMutex_);
    restartDelay_ = delay;
}

bool LoggerSimulator::Restarting() const { return restarting_; }

// Only posts the request and wakes Serve, so this returns before the connection is closed. A
// second call before Serve acts overwrites the first.
void LoggerSimulator::DropConnection(bool reset) {
    std::lock_guard life(lifeMutex_);
    if (!thread_.joinable()) return;
    dropRequest_ = reset ? 2 : 1;
    Wake();
}

std::vector<SimRequest> LoggerSimulator::Requests() const {
    std::lock_guard lock(recordMutex_);
    return requests_;
}

std::vector<uint8_t> LoggerSimulator::RequestedFunctions() const {
    std::lock_guard lock(recordMutex_);
    std::vector<uint8_t> codes;
    for (const SimRequest& r : requests_) codes.push_back(r.function);
    return codes;
}

// Counts all recorded requests, or only those with `function`; false when the timeout passes
// first. Records persist across connections until ClearRequests.
bool LoggerSimulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout,
                                      std::optional<uint8_t> function) const {
    std::unique_lock lock(recordMutex_);
    return recorded_.wait_for(lock, timeout, [&] {
        if (!function) return requests_.size() >= count;
        return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(), [&](const SimRequest& r) {
                   return r.function == *function;
               })) >= count;
    });
}

// nextSequence_ is not reset, so sequence numbers keep rising after a clear.
void LoggerSimulator::ClearRequests() {
    std::lock_guard lock(recordMutex_);
    requests_.clear();
}

// Counts every accept since construction; Start, Stop and ClearRequests leave it as it is.
int LoggerSimulator::Connections() const {
    std::lock_guard lock(recordMutex_);
    return connections_;
}

bool LoggerSimulator::WaitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(recordMutex_);
    return recorded_.wait_for(lock, timeout, [&] { return connections_ >= count; });
}

// Called on the Serve thread for each recorded request, garbled ones included.
void LoggerSimulator::SetRequestObserver(std::function<void(const SimRequest&)> observer) {
    std::lock_guard lock(recordMutex_);
    observer_ = std::move(observer);
}

}  // namespace kelvora::sim
