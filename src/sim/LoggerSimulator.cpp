#include "sim/LoggerSimulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "link/checksum/checksum.h"
#include "sim/handlers_modbus.h"
#include "sim/live_values.h"

namespace kelvora::sim {

struct LoggerSimulator::Outgoing {
    enum class End { kKeep, kClose, kReset };
    std::vector<Bytes> frames;
    int delayMs = 0;
    End end = End::kKeep;
    bool restart = false;
};

LoggerSimulator::LoggerSimulator() : handlers_(BuildHandlerTable()) {}

LoggerSimulator::~LoggerSimulator() { Stop(); }

int LoggerSimulator::Start(uint16_t port) {
    std::lock_guard life(lifeMutex_);
    if (thread_.joinable()) return -1;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    const uint16_t bound = Listen(port);
    if (bound == 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    stop_ = false;
    dropRequest_ = 0;
    restarting_ = false;
    port_ = bound;
    thread_ = std::thread(&LoggerSimulator::Serve, this);
    return 0;
}

uint16_t LoggerSimulator::Listen(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t size = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(fd);
        return 0;
    }
    listenFd_ = fd;
    return ntohs(address.sin_port);
}

void LoggerSimulator::Stop() {
    std::lock_guard life(lifeMutex_);
    if (!thread_.joinable()) return;
    stop_ = true;
    Wake();
    thread_.join();
    for (int* fd : {&listenFd_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    port_ = 0;
    restarting_ = false;
}

bool LoggerSimulator::Running() const {
    std::lock_guard life(lifeMutex_);
    return thread_.joinable();
}

uint16_t LoggerSimulator::Port() const { return port_; }

void LoggerSimulator::Wake() {
    const char byte = 1;
    // A full pipe already wakes the thread.
    [[maybe_unused]] ssize_t written = ::write(wakeWrite_, &byte, 1);
}

// Waits `ms` unless told to stop; false when stopping.
bool LoggerSimulator::Pause(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd wake{wakeRead_, POLLIN, 0};
        if (::poll(&wake, 1, static_cast<int>(left.count()) + 1) > 0) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
    }
    return false;
}

void LoggerSimulator::Serve() {
    while (!stop_) {
        if (const int drop = dropRequest_.exchange(0)) CloseClient(drop == 2);
        // First, as it may listen again; poll skips the entries of closed sockets (-1).
        const int waitMs = ListenerWaitMs();
        pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {clientFd_, POLLIN, 0}};
        if (::poll(fds, 3, waitMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        if (stop_) break;
        // The old connection's requests go first, then a newcomer replaces it.
        if (fds[2].fd >= 0 && fds[2].revents && !ReadClient()) CloseClient(false);
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN)) Accept();
    }
    CloseClient(false);
}

// While restarting the logger has no listening socket, so connecting is
// refused as by a logger that is booting; afterwards it listens again on the
// same port.
void LoggerSimulator::BeginRestart() {
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(modelMutex_);
        delay = restartDelay_;
    }
    restartEnds_ = std::chrono::steady_clock::now() + delay;
    // Away before the client can see its connection end.
    restarting_ = true;
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    CloseClient(false);
}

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

void LoggerSimulator::Accept() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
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

void LoggerSimulator::CloseClient(bool reset) {
    if (clientFd_ < 0) return;
    if (reset) {
        // Linger 0: close sends RST and the client sees ECONNRESET.
        const linger hard{1, 0};
        ::setsockopt(clientFd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(clientFd_);
    clientFd_ = -1;
    inbox_.clear();
}

bool LoggerSimulator::SendAll(const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size() && clientFd_ >= 0) {
        const ssize_t n = ::send(clientFd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return sent == bytes.size();
}

// false when the peer has gone.
bool LoggerSimulator::ReadClient() {
    uint8_t buffer[4096];
    const ssize_t n = ::recv(clientFd_, buffer, sizeof buffer, 0);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    inbox_.insert(inbox_.end(), buffer, buffer + n);
    Bytes frame;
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

    std::optional<Fault> fault;
    auto it = faults_.find(request.function);
    if (it == faults_.end()) it = faults_.find(kAnyFunction);
    if (it != faults_.end()) {
        fault = it->second;
        if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
    }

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
        answer = ctx.replied() ? ctx.reply() : BuildFrame(request.function, Bytes{kAck});
        if (ctx.closeAfterReply()) out.end = End::kClose;
        if (ctx.restartAfterReply()) {
            out.end = End::kClose;
            out.restart = true;
        }
    }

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

void LoggerSimulator::ClearRequests() {
    std::lock_guard lock(recordMutex_);
    requests_.clear();
}

int LoggerSimulator::Connections() const {
    std::lock_guard lock(recordMutex_);
    return connections_;
}

bool LoggerSimulator::WaitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(recordMutex_);
    return recorded_.wait_for(lock, timeout, [&] { return connections_ >= count; });
}

void LoggerSimulator::SetRequestObserver(std::function<void(const SimRequest&)> observer) {
    std::lock_guard lock(recordMutex_);
    observer_ = std::move(observer);
}

}  // namespace kelvora::sim
