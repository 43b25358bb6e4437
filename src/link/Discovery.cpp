/*
 * Sweeps the PC's own network for the logger. StartDiscovery picks the local IPv4 address and a
 * probing method, then starts up to SOCKET_NUMBER worker threads. The workers draw host numbers
 * from one shared counter, pause, probe each address and check the MAC address found for it. A
 * probe is either an ICMP echo followed by a neighbour-table look-up, or, where no ICMP socket
 * opens, a UDP nudge that makes the kernel resolve the host while the table is polled. Separate
 * mutexes guard the result texts, the host counter and the worker list; stopping_ with pauseWake_
 * lets Stop cut pauses short.
 */
#include "link/Discovery.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "log/diag_log.h"
#include "platform/codepage.h"
#include "platform/icmp.h"
#include "platform/neighbour.h"
#include "platform/socket.h"

namespace kelvora {
namespace {

constexpr int kEchoDataSize = 32;
constexpr uint8_t kEchoDataByte = 0x45;
constexpr int kEchoTtl = 128;
constexpr unsigned kNeighbourPollMs = 10;
constexpr int kSweepLogLevel = 2;

// The sweep's lines go through the narrow writer in the locale's charset;
// where the locale cannot hold them they are written as UTF-8 instead of
// turning into question marks.
void SweepTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The level check comes first, so nothing is formatted while the level is off; vsnprintf cuts the
// line at 511 bytes.
void SweepTrace(const char* format, ...) {
    if (!LogLevelOn(kSweepLogLevel)) return;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (auto narrow = platform::Utf8ToLocale(line))
        WriteLogA("%s", narrow->c_str());
    else
        WriteLog("%s", line);
}

// Keeps only the file name from a path such as __FILE__ for the log line.
const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

platform::IcmpSocketKind SocketKindOf(DiscoveryMethod method) {
    return method == DiscoveryMethod::RawSocket ? platform::IcmpSocketKind::Raw : platform::IcmpSocketKind::Ping;
}

}  // namespace

const char* DiscoveryMethodName(DiscoveryMethod method) {
    switch (method) {
        case DiscoveryMethod::Auto:
            return "automatic";
        case DiscoveryMethod::PingSocket:
            return "ICMP echo over a ping socket";
        case DiscoveryMethod::RawSocket:
            return "ICMP echo over a raw socket";
        case DiscoveryMethod::UdpNeighbour:
            return "UDP datagram and neighbour table (no ICMP socket allowed)";
    }
    return "?";
}

std::string ChooseLocalAddress(const std::vector<platform::NetInterface>& interfaces) {
    auto usable = [](const platform::NetInterface& n) {
        // Reads the first octet from the top byte of address, so any 127.x.x.x address is skipped
        // even on an interface that is not flagged as loopback.
        bool loopbackNet = (n.address >> 24) == 127;
        return n.up && !n.loopback && n.address != 0 && !loopbackNet;
    };
    // The first pass takes only an interface with the default route; the second takes any usable
    // one, in list order.
    for (const auto& n : interfaces)
        if (usable(n) && n.defaultRoute) return platform::FormatIpv4(n.address);
    for (const auto& n : interfaces)
        if (usable(n)) return platform::FormatIpv4(n.address);
    return {};
}

std::string FindLocalAddress() { return ChooseLocalAddress(platform::ListNetInterfaces()); }

bool SplitLocalAddress(const std::string& dotted, LocalAddress* out) {
    uint32_t networkOrder = 0;
    if (!platform::ParseIpv4(dotted.c_str(), &networkOrder)) return false;
    size_t dot = dotted.rfind('.');
    out->prefix = dotted.substr(0, dot);
    out->hostNumber = atoi(dotted.c_str() + dot + 1);
    return true;
}

// Only the first two bytes are compared; the rest of the MAC address is not looked at.
bool IsLoggerMac(const uint8_t mac[6]) { return mac[0] == 0x36 && mac[1] == 0x35; }

Discovery::Discovery(DiscoveryOptions options) : options_(std::move(options)) {}

Discovery::~Discovery() { Stop(); }

DiscoveryMethod Discovery::ChooseMethod() const {
    // Auto and PingSocket try a ping socket, then a raw socket. RawSocket skips the ping socket,
    // and UdpNeighbour tries neither. Whatever cannot be opened falls through to UdpNeighbour, so
    // forcing RawSocket without the privilege ends in UdpNeighbour.
    DiscoveryMethod order[] = {DiscoveryMethod::PingSocket, DiscoveryMethod::RawSocket};
    for (DiscoveryMethod m : order) {
        if (options_.method == DiscoveryMethod::UdpNeighbour) break;
        if (options_.method == DiscoveryMethod::RawSocket && m == DiscoveryMethod::PingSocket) continue;
        // This socket only tests whether this kind of socket can be opened.
        platform::IcmpSocket probe;
        int error = 0;
        if (probe.Open(SocketKindOf(m), &error) == 0) return m;
    }
    return DiscoveryMethod::UdpNeighbour;
}

int Discovery::StartDiscovery() {
    // The lifecycle lock is held until every worker has started. A worker that ends at once
    // therefore waits at its final decrement, and activeWorkers_ cannot reach 0 before all workers
    // are counted.
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    if (activeWorkers_ > 0) {
        SweepTrace("Discovery: a sweep is still running, the new one is refused");
        return kSweepRefused;
    }
    // The workers of an earlier sweep have all ended; only their threads remain.
    for (auto& t : workers_) t.join();
    workers_.clear();

    LocalAddress local;
    {
        std::lock_guard<std::mutex> g(stateMutex_);
        localHostNumber_ = 0;
        localPrefix_.clear();
        foundAddress_.clear();
    }
    {
        std::lock_guard<std::mutex> g(hostCounterMutex_);
        nextHostNumber_ = 1;
    }
    // stopping_ is cleared here, so a sweep can start again after Stop.
    probed_ = 0;
    stopping_ = false;

    std::string address = FindLocalAddress();
    // On this path the result stays cleared, so FoundAddress returns empty.
    if (address.empty() || !SplitLocalAddress(address, &local)) {
        SweepTrace("Discovery: no local IPv4 address, nothing to sweep");
        return kNothingToSweep;
    }
    DiscoveryMethod method = ChooseMethod();
    {
        std::lock_guard<std::mutex> g(stateMutex_);
        localPrefix_ = local.prefix;
        localHostNumber_ = local.hostNumber;
        methodInUse_ = method;
    }
    SweepTrace("Discovery: sweeping %s.1-%d from %s with %s", local.prefix.c_str(), kLastHostNumber, address.c_str(),
               DiscoveryMethodName(method));

    // Each worker is one std::thread; an exception from creating one is logged and the loop goes
    // on with the rest.
    for (int i = 0; i < SOCKET_NUMBER; ++i) {
        try {
            workers_.emplace_back([this, i] { SweepWorker(i); });
            ++activeWorkers_;
        } catch (const std::exception& e) {
            // Fewer workers still hand out every number.
            SweepTrace("%s_line(%d)", e.what(), __LINE__);
        }
    }
    // The result is also kNothingToSweep when no thread could be created.
    return activeWorkers_ > 0 ? kSweepStarted : kNothingToSweep;
}

int Discovery::NextHostNumber() {
    std::lock_guard<std::mutex> g(hostCounterMutex_);
    // The counter keeps rising past kLastHostNumber and each worker that draws such a number ends,
    // so every number is handed to at most one worker.
    return nextHostNumber_++;
}

bool Discovery::Pause(unsigned ms) {
    std::unique_lock<std::mutex> l(pauseMutex_);
    // wait_for with a predicate returns the predicate's value, so a stop set before or during the
    // pause gives false.
    return !pauseWake_.wait_for(l, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void Discovery::SweepWorker(int index) {
    (void)index;
    std::string prefix;
    int ownNumber;
    {
        std::lock_guard<std::mutex> g(stateMutex_);
        prefix = localPrefix_;
        ownNumber = localHostNumber_;
    }
    for (;;) {
        try {
            if (!Pause(options_.timing.pauseMs)) break;
            int n = NextHostNumber();
            // The PC's own number counts as done without a probe; with own number 20, the worker
            // simply draws 21 next.
            if (n == ownNumber) {
                ++probed_;
                continue;
            }
            if (n > kLastHostNumber) break;
            if (options_.onProbe) options_.onProbe(n);
            char address[32];
            snprintf(address, sizeof address, "%s.%d", prefix.c_str(), n);
            int found = ProbeHost(address);
            ++probed_;
            // A find ends only this worker; the others keep sweeping until the numbers run out or
            // Stop is called.
            if (found == 1) break;
        } catch (const std::exception& e) {
            SweepTrace("%s_line(%d)", e.what(), __LINE__);
        } catch (...) {
            SweepTrace("UnKnower ExCeption_line(%d)_File(%s)", __LINE__, BaseName(__FILE__));
        }
    }
    std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
    // The last worker to end wakes JoinEnded.
    if (--activeWorkers_ == 0) allEnded_.notify_all();
}

int Discovery::ProbeHost(const std::string& address) {
    uint32_t networkAddress = 0;
    if (!platform::ParseIpv4(address.c_str(), &networkAddress)) return 0;
    // StartDiscovery fixed the method for the whole sweep.
    if (MethodInUse() == DiscoveryMethod::UdpNeighbour) return ProbeByNeighbour(address, networkAddress);
    return ProbeByEcho(address, networkAddress);
}

int Discovery::ProbeByEcho(const std::string& address, uint32_t networkAddress) {
    platform::IcmpSocket icmp;
    int error = 0;
    // Each probe opens its own socket, so the workers share no ICMP socket.
    if (icmp.Open(SocketKindOf(MethodInUse()), &error) != 0) {
        // The socket opened when the sweep started; should it fail now
        // (descriptors exhausted), the neighbour table still answers.
        SweepTrace("Ping测试失败...Ip = %s,GetLastError(%d)", address.c_str(), error);
        return ProbeByNeighbour(address, networkAddress);
    }
    uint8_t data[kEchoDataSize];
    memset(data, kEchoDataByte, sizeof data);
    int result = 0;
    // With the default timing this makes up to three echoes of 100 ms each; a stop ends the
    // attempts early and the result stays 0.
    for (int attempt = 0; attempt < options_.timing.echoAttempts && !stopping_; ++attempt) {
        if (icmp.Echo(networkAddress, data, sizeof data, kEchoTtl, options_.timing.echoTimeoutMs, &error) != 1) {
            SweepTrace("Ping测试失败...Ip = %s,GetLastError(%d)", address.c_str(), error);
            continue;
        }
        SweepTrace("Ping测试返回的结果:  Ip = %s", address.c_str());
        uint8_t mac[6];
        // The reply only shows the host is reachable; the MAC address comes from the neighbour
        // table, and a failed look-up ends the probe with 0.
        if (platform::LookupNeighbourMac(networkAddress, mac, &error) != 0) {
            SweepTrace("SendARP Error:%d", error);
            break;
        }
        result = CheckMac(address, mac);
        break;
    }
    if (icmp.Close() != 0) SweepTrace("Close handle has Error!");
    return result;
}

int Discovery::ProbeByNeighbour(const std::string& address, uint32_t networkAddress) {
    int error = 0;
    uint8_t mac[6];
    // An entry learnt earlier answers at once; otherwise the datagram starts
    // the resolution and the table is watched for as long as the echo
    // attempts would have waited.
    if (platform::LookupNeighbourMac(networkAddress, mac, &error) != 0) {
        if (platform::NudgeNeighbour(networkAddress, &error) != 0) {
            SweepTrace("SendARP Error:%d", error);
            return 0;
        }
        // With the default timing the table is watched for 100 ms times 3, which is 300 ms, polled
        // every 10 ms.
        auto deadline =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(static_cast<long>(options_.timing.echoTimeoutMs) * options_.timing.echoAttempts);
        bool resolved = false;
        while (!resolved && !stopping_) {
            resolved = platform::LookupNeighbourMac(networkAddress, mac, &error) == 0;
            if (resolved || std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kNeighbourPollMs));
        }
        // A stop during the wait also lands here when the entry was not resolved, and the probe
        // returns 0.
        if (!resolved) {
            SweepTrace("SendARP Error:%d", error == ENXIO ? ETIMEDOUT : error);
            return 0;
        }
    }
    return CheckMac(address, mac);
}

int Discovery::CheckMac(const std::string& address, const uint8_t mac[6]) {
    // Every MAC address seen is logged, whether or not it belongs to a logger.
    SweepTrace("Scan Result---IP = %s--MacAddress = %.2x-%.2x-%.2x-%.2x-%.2x-%.2x", address.c_str(), mac[0], mac[1],
               mac[2], mac[3], mac[4], mac[5]);
    if (!IsLoggerMac(mac)) return 0;
    std::lock_guard<std::mutex> g(stateMutex_);
    foundAddress_ = address;  // two loggers: the one found last
    return 1;
}

void Discovery::JoinEnded(bool log) {
    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> l(lifecycleMutex_);
        // The wait has no time limit; when no sweep ran, activeWorkers_ is already 0 and it
        // returns at once.
        allEnded_.wait(l, [this] { return activeWorkers_ == 0; });
        ended.swap(workers_);
    }
    // The threads are joined after the lock is released, because a worker may still be leaving its
    // final locked section.
    for (auto& t : ended) t.join();
    if (log && !ended.empty()) SweepTrace("WaitForMultipleObjects(SOCKET_NUMBER,m_hThread,TRUE,INFINITE);");
}

void Discovery::WaitForSweep() { JoinEnded(true); }

void Discovery::Stop() {
    {
        std::lock_guard<std::mutex> l(pauseMutex_);
        // stopping_ is set under pauseMutex_, so a worker between its predicate check and its wait
        // cannot miss the notify that follows.
        stopping_ = true;
    }
    pauseWake_.notify_all();
    // stopping_ stays true afterwards; only StartDiscovery clears it.
    JoinEnded(false);
}

bool Discovery::SweepRunning() const {
    std::lock_guard<std::mutex> l(lifecycleMutex_);
    return activeWorkers_ > 0;
}

std::string Discovery::FoundAddress() const {
    std::lock_guard<std::mutex> g(stateMutex_);
    return foundAddress_;
}

std::string Discovery::LocalPrefix() const {
    std::lock_guard<std::mutex> g(stateMutex_);
    return localPrefix_;
}

int Discovery::LocalHostNumber() const {
    std::lock_guard<std::mutex> g(stateMutex_);
    return localHostNumber_;
}

DiscoveryMethod Discovery::MethodInUse() const {
    std::lock_guard<std::mutex> g(stateMutex_);
    return methodInUse_;
}

}  // namespace kelvora
