#pragma once

namespace kelvora {

// An event pair: the English and the Chinese text of one outcome.
struct EventPair {
    const char* english;
    const char* chinese;
};

}  // namespace kelvora
