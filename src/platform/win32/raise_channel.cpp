/*
 * Lets a second start of the program wake the running one through a named auto-reset event in the
 * session's Local namespace. Listen creates that event and a thread that waits on it together with
 * a private stop event, calling onKnock once per wake. Knock, in another process, opens the event
 * by the same name and signals it. Stop signals the stop event and joins the thread before closing
 * both handles, so onKnock does not run after Stop returns.
 */
#include "platform/raise_channel.h"

#include <windows.h>

#include <thread>

#include "platform/win32/wide.h"

namespace kelvora::platform {

namespace {

// The instance's mutex name (instance_lock.cpp's rule) with "-raise": a
// named event in the same log-on session.
std::wstring EventName(const std::string& lockPath) {
    const std::string prefix = "Local\\";
    std::string name;
    if (lockPath.compare(0, prefix.size(), prefix) == 0 && lockPath.find('\\', prefix.size()) == std::string::npos) {
        name = lockPath;
    } else {
        std::string flat = lockPath;
        for (char& c : flat)
            if (c == '\\' || c == '/' || c == ':') c = '_';
        name = prefix + "kelvora-lock-" + flat;
    }
    return win32::Widen(name + "-raise");
}

}  // namespace

struct RaiseChannel::State {
    HANDLE knock = nullptr;
    HANDLE stop = nullptr;
    std::function<void()> onKnock;
    std::thread thread;

    void Serve() {
        const HANDLE handles[2] = {stop, knock};
        for (;;) {
            const DWORD which = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            // stop is first in the array, and the wait reports the lowest signalled index, so stop
            // wins when both are set; a failed wait also ends the loop.
            if (which != WAIT_OBJECT_0 + 1) return;
            if (onKnock) onKnock();
        }
    }
};

RaiseChannel::RaiseChannel() = default;

RaiseChannel::~RaiseChannel() { Stop(); }

bool RaiseChannel::Listen(const std::string& lockPath, std::function<void()> onKnock) {
    Stop();
    if (lockPath.empty()) return false;
    auto state = std::make_unique<State>();
    state->onKnock = std::move(onKnock);
    // Auto-reset: one knock wakes the holder once.
    state->knock = CreateEventW(nullptr, FALSE, FALSE, EventName(lockPath).c_str());
    // Manual-reset and unnamed: once set it stays set, so the thread sees it however late it
    // waits.
    state->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!state->knock || !state->stop) {
        if (state->knock) CloseHandle(state->knock);
        if (state->stop) CloseHandle(state->stop);
        return false;
    }
    State* raw = state.get();
    // The thread keeps the raw pointer; the State stays at one address while state_ owns it, and
    // Stop joins the thread before reset frees it.
    state->thread = std::thread([raw] { raw->Serve(); });
    state_ = std::move(state);
    return true;
}

void RaiseChannel::Stop() {
    if (!state_) return;
    SetEvent(state_->stop);
    if (state_->thread.joinable()) state_->thread.join();
    CloseHandle(state_->knock);
    CloseHandle(state_->stop);
    state_.reset();
}

bool RaiseChannel::Knock(const std::string& lockPath) {
    if (lockPath.empty()) return false;
    // Fails when no running copy has created the event, so the caller learns there is nobody to
    // wake.
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(lockPath).c_str());
    if (!event) return false;
    // This start is what the user just launched: it may let the running copy
    // take the foreground.
    AllowSetForegroundWindow(ASFW_ANY);
    const bool sent = SetEvent(event) != 0;
    CloseHandle(event);
    return sent;
}

}  // namespace kelvora::platform
