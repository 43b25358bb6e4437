#pragma once
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace kelvora::sim {

// The logger's state, one struct per page of handlers, keyed by type: a page
// adds its own struct in its own file and nobody else's struct changes.
// A struct is default-constructed on first use, so its member initialisers
// are the logger's factory settings. Not locked itself: LoggerSimulator holds
// its model lock around every handler and every access from outside.
class SimModel {
public:
    template <class T>
    T& State() {
        const std::type_index key(typeid(T));
        auto it = states_.find(key);
        if (it == states_.end()) it = states_.emplace(key, std::make_shared<T>()).first;
        return *static_cast<T*>(it->second.get());
    }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace kelvora::sim
