#pragma once
#include <deque>
#include <functional>
#include <mutex>

#include "platform/ui_dispatcher.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// Runs posted work on the thread that made the dispatcher (the UI thread),
// in the order posted: a message-only window drains the queue when its
// message arrives, inside whichever message loop runs.
class Win32UiDispatcher : public UiDispatcher {
public:
    Win32UiDispatcher();
    ~Win32UiDispatcher() override;
    Win32UiDispatcher(const Win32UiDispatcher&) = delete;
    Win32UiDispatcher& operator=(const Win32UiDispatcher&) = delete;

    void Post(std::function<void()> work) override;
    // Runs what is queued now (tests wait for posted work with it).
    void RunPending();

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool posted_ = false;
};

}  // namespace kelvora::win
