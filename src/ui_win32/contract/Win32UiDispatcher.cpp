/*
 * Runs posted closures on the thread that created the dispatcher. Post appends work under the
 * mutex and sends at most one wake-up message while one is still pending. Proc, called by that
 * thread's message loop, hands the whole queue to RunPending.
 */
#include "ui_win32/contract/Win32UiDispatcher.h"

namespace kelvora::win {

namespace {
constexpr UINT kRunMessage = WM_APP + 0x44;
constexpr const wchar_t* kClass = L"KelvoraDispatcher";
}  // namespace

Win32UiDispatcher::Win32UiDispatcher() {
    // Registers the window class once per process, however many dispatchers are made.
    static const bool registered = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = Proc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = kClass;
        return RegisterClassW(&c) != 0;
    }();
    (void)registered;
    // This is a message-only window: it is never shown and only receives the posted messages.
    window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32UiDispatcher::~Win32UiDispatcher() {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void Win32UiDispatcher::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    // One message wakes the UI thread for everything queued until it runs.
    if (!posted_) posted_ = PostMessageW(window_, kRunMessage, 0, 0) != 0;
}

void Win32UiDispatcher::RunPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping the queue out lets the work run outside the lock, so work that calls Post
        // cannot deadlock. Clearing posted_ here makes such a Post send a fresh message.
        batch.swap(queue_);
        posted_ = false;
    }
    for (auto& work : batch) work();
}

LRESULT CALLBACK Win32UiDispatcher::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunMessage) {
        if (auto* self = reinterpret_cast<Win32UiDispatcher*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->RunPending();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace kelvora::win
