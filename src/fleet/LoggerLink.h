#pragma once
#include <atomic>
#include <string>

#include "link/TarnDataLog.h"

namespace kelvora::fleet {

struct LinkSettings {
    LinkTiming timing;               // the link's waits (tests shrink them)
    unsigned connectWaitMs = 15000;  // how long to wait for the logger to answer at all
    bool setClock = false;           // let the start-up set the logger's clock
};

// One logger's link for a command line: connected (start-up done, serial
// number known) or not, with the reason in one line.
class LoggerLink {
public:
    explicit LoggerLink(const LinkSettings& settings);
    ~LoggerLink();
    LoggerLink(const LoggerLink&) = delete;
    LoggerLink& operator=(const LoggerLink&) = delete;

    // Empty once the link is up; otherwise why not ("connection refused by
    // HOST:PORT", the start-up step a logger stopped at, "no logger answers at
    // HOST:PORT" after connectWaitMs). port 0: the logger's default port.
    std::string Connect(const std::string& host, int port);
    TarnDataLog& operator*() { return link_; }
    // HOST:PORT
    std::string Where() const;

private:
    const LinkSettings settings_;
    TarnDataLog link_;
};

}  // namespace kelvora::fleet
