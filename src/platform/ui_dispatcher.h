#pragma once
#include <functional>

namespace kelvora {

// Hands work to the user-interface thread. Background threads never touch a
// presenter, a control or an event list themselves; they post it here.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace kelvora
