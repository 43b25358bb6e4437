#pragma once
// A /24 of our own for sweeping: a bridge in a private network namespace
// with our address on it, and one peer namespace per host joined to the
// bridge by a veth pair. Header-only: the benchmark uses it too.
//
// Safety: Enter() refuses unless the calling thread's namespace holds
// nothing but "lo" (the test command runs everything under unshare --net);
// it then moves the calling thread into a fresh namespace of its own, so
// parallel test programs never see each other's links.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/net_interfaces.h"

namespace kelvora::test {

struct SweepPeer {
    int hostNumber;
    std::string mac;          // "36:35:00:00:00:05"
    bool answersEcho = true;  // false: icmp_echo_ignore_all in its namespace
};

class SweepNet {
public:
    SweepNet() = default;
    SweepNet(const SweepNet&) = delete;
    SweepNet& operator=(const SweepNet&) = delete;
    ~SweepNet() { TearDown(); }

    // Why this thread must not build a network here; empty when it may.
    static std::string IsolationProblem() {
        if (geteuid() != 0) return "not root: cannot build veth peers (run the suite as root)";
        std::vector<std::string> links = platform::ListLinkNames();
        if (links.size() != 1 || links[0] != "lo") {
            std::string names;
            for (const auto& l : links) names += " " + l;
            return "network namespace is not isolated (links:" + names +
                   "); run under unshare --net, as scripts/test does";
        }
        return {};
    }

    // Enters a private namespace with only "lo", up. Empty on success, else why not.
    std::string Enter() {
        std::string problem = IsolationProblem();
        if (!problem.empty()) return problem;
        originalNs_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (originalNs_ < 0) return "cannot open the current network namespace";
        if (unshare(CLONE_NEWNET) != 0) return "unshare(CLONE_NEWNET) failed";
        entered_ = true;
        if (Sh("ip link set lo up") != 0) return "cannot bring lo up";
        return {};
    }

    // Builds 10.77.<subnet>.0/24 with our address .<ownNumber> on a bridge
    // that carries the default route, plus the peers. Empty on success.
    std::string Build(int subnet, int ownNumber, const std::vector<SweepPeer>& peers, bool withDefaultRoute = true) {
        if (!entered_) {
            std::string problem = Enter();
            if (!problem.empty()) return problem;
        }
        subnet_ = subnet;
        peers_ = peers;
        if (Sh("ip link add kdbr type bridge && ip link set kdbr up && ip addr add %s/24 dev kdbr",
               Address(ownNumber).c_str()) != 0)
            return "cannot create the bridge";
        if (withDefaultRoute && Sh("ip route add default via %s dev kdbr", Address(254).c_str()) != 0)
            return "cannot add the default route";
        for (size_t i = 0; i < peers_.size(); ++i) {
            std::string ns = PeerNamespace(i);
            if (Sh("ip netns add %s", ns.c_str()) != 0) return "cannot add namespace " + ns;
            namespaces_.push_back(ns);
            const SweepPeer& p = peers_[i];
            if (Sh("ip link add kdh%zu type veth peer name eth0 netns %s && ip link set kdh%zu master "
                   "kdbr up",
                   i, ns.c_str(), i) != 0)
                return "cannot add the veth pair of " + ns;
            if (Sh("ip netns exec %s sh -c 'ip link set lo up && ip link set eth0 address %s && "
                   "ip addr add %s/24 dev eth0 && ip link set eth0 up && "
                   "echo %d > /proc/sys/net/ipv4/icmp_echo_ignore_all'",
                   ns.c_str(), p.mac.c_str(), Address(p.hostNumber).c_str(), p.answersEcho ? 0 : 1) != 0)
                return "cannot configure " + ns;
        }
        // Ports forward at once without STP, but wait for it rather than assume.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (size_t i = 0; i < peers_.size(); ++i) {
            char command[96];
            snprintf(command, sizeof command, "ip -d -o link show dev kdh%zu", i);
            while (Capture(command).find("state forwarding") == std::string::npos) {
                if (std::chrono::steady_clock::now() > deadline) return "bridge port never forwards";
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return {};
    }

    // The network namespace of peer i (its name under /var/run/netns).
    const std::string& PeerNamespaceName(size_t i) const { return namespaces_.at(i); }

    std::string Address(int hostNumber) const {
        char text[32];
        snprintf(text, sizeof text, "10.77.%d.%d", subnet_, hostNumber);
        return text;
    }

    // Echo requests the peer's kernel has received so far, answered or not.
    long EchoRequestsSeen(size_t peer) const {
        std::string snmp = Capture("ip netns exec " + namespaces_.at(peer) + " cat /proc/net/snmp");
        // "IcmpMsg: InType0 InType8 ..." followed by "IcmpMsg: 1 3 ..."
        size_t header = snmp.find("IcmpMsg:");
        if (header == std::string::npos) return 0;
        size_t values = snmp.find("IcmpMsg:", header + 1);
        if (values == std::string::npos) return 0;
        std::vector<std::string> names = Words(snmp.substr(header, snmp.find('\n', header) - header));
        std::vector<std::string> counts = Words(snmp.substr(values, snmp.find('\n', values) - values));
        for (size_t i = 1; i < names.size() && i < counts.size(); ++i)
            if (names[i] == "InType8") return atol(counts[i].c_str());
        return 0;
    }

    void TearDown() {
        for (size_t i = 0; i < namespaces_.size(); ++i) Sh("ip link del kdh%zu 2>/dev/null", i);
        for (const auto& ns : namespaces_) Sh("ip netns del %s 2>/dev/null", ns.c_str());
        namespaces_.clear();
        if (entered_) {
            Sh("ip link del kdbr 2>/dev/null");
            // Back to the namespace we came from; the private one goes with its last thread.
            if (setns(originalNs_, CLONE_NEWNET) != 0) perror("setns");
            entered_ = false;
        }
        if (originalNs_ >= 0) close(originalNs_);
        originalNs_ = -1;
    }

    __attribute__((format(printf, 1, 2))) static int Sh(const char* format, ...) {
        char command[512];
        va_list args;
        va_start(args, format);
        vsnprintf(command, sizeof command, format, args);
        va_end(args);
        int status = std::system(command);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Capture(const std::string& command) {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
        return out;
    }

private:
    std::string PeerNamespace(size_t i) const {
        char name[64];
        snprintf(name, sizeof name, "kdisc%d-%d-%zu", static_cast<int>(getpid()), subnet_, i);
        return name;
    }

    static std::vector<std::string> Words(const std::string& line) {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t start = i;
            while (i < line.size() && line[i] != ' ') ++i;
            if (i > start) words.push_back(line.substr(start, i - start));
        }
        return words;
    }

    int subnet_ = 0;
    std::vector<SweepPeer> peers_;
    std::vector<std::string> namespaces_;
    int originalNs_ = -1;
    bool entered_ = false;
};

}  // namespace kelvora::test
