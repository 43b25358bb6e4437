#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_interfaces.h"

namespace kelvora {

// Finds the Harvo logger on the PC's own /24 network: 16 workers share the
// host numbers 1-255, probe each address and take the host whose MAC
// address begins 36-35.

constexpr int SOCKET_NUMBER = 16;     // sweep workers
constexpr int kLastHostNumber = 255;  // numbers 1..255 are swept, 0 never

// How an address is probed. Auto tries them in this order; a forced method
// that cannot be opened falls back to the next, so a missing privilege never
// turns into "nothing found".
enum class DiscoveryMethod {
    Auto,
    PingSocket,    // ICMP echo over an unprivileged ping socket
    RawSocket,     // ICMP echo over a raw socket (root or CAP_NET_RAW)
    UdpNeighbour,  // one UDP datagram makes the kernel resolve the host; no echo
};
const char* DiscoveryMethodName(DiscoveryMethod method);

// Time constants of the sweep; the defaults are the real values.
struct DiscoveryTiming {
    unsigned pauseMs = 100;        // before each address
    unsigned echoTimeoutMs = 100;  // per echo request
    int echoAttempts = 3;          // echo requests per address (UDP path: the wait is the same)
};

struct DiscoveryOptions {
    DiscoveryTiming timing;
    DiscoveryMethod method = DiscoveryMethod::Auto;
    // Called on the worker thread before each address is probed (tests count probes).
    std::function<void(int hostNumber)> onProbe;
};

// The PC's address split the way the sweep uses it.
struct LocalAddress {
    std::string prefix;  // up to, not including, the last dot: "192.168.1"
    int hostNumber = 0;  // after the last dot
};

// The address to sweep from: that of the interface carrying the default
// route, else that of the first interface that is up and not loopback;
// empty when there is none. (A host-name look-up would give 127.0.1.1 on
// many systems and sweep the loopback net.)
std::string ChooseLocalAddress(const std::vector<platform::NetInterface>& interfaces);
// ChooseLocalAddress over the interfaces of this machine.
std::string FindLocalAddress();
// false when the text is not a dotted IPv4 address.
bool SplitLocalAddress(const std::string& dotted, LocalAddress* out);

bool IsLoggerMac(const uint8_t mac[6]);

// Results of StartDiscovery.
enum DiscoveryStart : int {
    kSweepStarted = 0,
    kNothingToSweep = 1,  // no local IPv4 address: no worker started, foundAddress empty
    kSweepRefused = -1,   // a sweep still runs; it goes on unchanged
};

class Discovery {
public:
    explicit Discovery(DiscoveryOptions options = {});
    ~Discovery();  // stops and joins the workers
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // Clears the result, finds the local address and starts the workers;
    // returns at once. A second sweep while one runs is refused: its
    // workers would share the host numbers and the result of the first.
    int StartDiscovery();
    // Waits until every worker has ended and joins them (at once when none runs).
    void WaitForSweep();
    // Tells the workers to end after their current probe and joins them.
    void Stop();
    // True from StartDiscovery until the last worker has ended.
    bool SweepRunning() const;

    // The next host number to probe, shared by the workers.
    int NextHostNumber();
    // Host numbers of 1..255 done so far (probed, or skipped as the PC's own).
    int ProbedCount() const { return probed_.load(); }

    std::string FoundAddress() const;
    std::string LocalPrefix() const;
    int LocalHostNumber() const;
    DiscoveryMethod MethodInUse() const;

    // Probes one address with the method in use: 1 logger found (it becomes
    // the found address), 0 otherwise.
    int ProbeHost(const std::string& address);

private:
    void SweepWorker(int index);
    int ProbeByEcho(const std::string& address, uint32_t networkAddress);
    int ProbeByNeighbour(const std::string& address, uint32_t networkAddress);
    int CheckMac(const std::string& address, const uint8_t mac[6]);
    // false when told to stop during the pause
    bool Pause(unsigned ms);
    DiscoveryMethod ChooseMethod() const;
    void JoinEnded(bool log);

    const DiscoveryOptions options_;

    mutable std::mutex stateMutex_;  // the texts and the method below
    std::string localPrefix_;
    int localHostNumber_ = 0;
    std::string foundAddress_;
    DiscoveryMethod methodInUse_ = DiscoveryMethod::Auto;

    std::mutex hostCounterMutex_;
    int nextHostNumber_ = 1;
    std::atomic<int> probed_{0};

    mutable std::mutex lifecycleMutex_;  // workers_ and activeWorkers_
    std::condition_variable allEnded_;
    std::vector<std::thread> workers_;
    int activeWorkers_ = 0;

    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    std::atomic<bool> stopping_{false};
};

}  // namespace kelvora
