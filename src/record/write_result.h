#pragma once
#include <string>
#include <utility>
#include <vector>

#include "record/event_pair.h"

namespace kelvora {

// The outcome of one checked write: refused before anything was sent (the
// page's message key for its message box and a plain reason for the others),
// or sent with the link's result (0 acknowledged, -1 not).
struct WriteResult {
    bool refused = false;
    const char* messageKey = "";
    std::string reason;
    int result = -1;
    // A write of several requests: the steps the logger acknowledged before
    // this result, and the step the result is about (what was refused or went
    // unacknowledged), so that a group stopped half-way is named as such.
    std::vector<std::string> acknowledged{};
    std::string step{};
    // Why the read-back cannot confirm the write, when it cannot (the field
    // the logger does not report, a link the logger restarts).
    std::string notVerifiable{};

    bool Ok() const { return !refused && result == 0; }
    static WriteResult Refuse(const char* key, std::string why) {
        WriteResult w;
        w.refused = true;
        w.messageKey = key;
        w.reason = std::move(why);
        return w;
    }
    static WriteResult Sent(int result) {
        WriteResult w;
        w.result = result;
        return w;
    }
};

// The success and failure pair a page logs for one of its writes.
struct WriteEvents {
    EventPair success, failure;
};

}  // namespace kelvora
