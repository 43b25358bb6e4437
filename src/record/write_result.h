#pragma once
#include <string>
#include <utility>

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

    bool Ok() const { return !refused && result == 0; }
    static WriteResult Refuse(const char* key, std::string why) { return {true, key, std::move(why), -1}; }
    static WriteResult Sent(int result) { return {false, "", "", result}; }
};

// The success and failure pair a page logs for one of its writes.
struct WriteEvents {
    EventPair success, failure;
};

}  // namespace kelvora
