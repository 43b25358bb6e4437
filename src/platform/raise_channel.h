#pragma once
#include <functional>
#include <memory>
#include <string>

namespace kelvora::platform {

// How a second start of the program asks the running copy to show its
// window: the copy that holds the instance lock listens beside it, a start
// that finds the lock held knocks once and ends. The knock carries nothing
// (a second start's options never reach the running copy). On POSIX a local
// socket "<lock path>.raise" that only the same user may use; on Windows a
// named event beside the instance's mutex.
class RaiseChannel {
public:
    RaiseChannel();
    ~RaiseChannel();  // stops listening
    RaiseChannel(const RaiseChannel&) = delete;
    RaiseChannel& operator=(const RaiseChannel&) = delete;

    // The lock holder's side: `onKnock` runs on a thread of the channel's
    // own once per knock. False when the channel cannot be opened (the
    // program then runs on, only without being raised).
    bool Listen(const std::string& lockPath, std::function<void()> onKnock);
    void Stop();

    // A start that found the lock held: knocks at its holder's channel.
    // False when nobody listens there.
    static bool Knock(const std::string& lockPath);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelvora::platform
