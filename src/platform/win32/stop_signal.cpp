#include "platform/stop_signal.h"

#include <windows.h>

namespace kelvora::platform {
namespace {

HANDLE StopEvent() {
    static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            SetEvent(StopEvent());
            // The close, log-off and shut-down events end the process once the
            // handler returns; give the waiter a moment to stop cleanly.
            if (type >= CTRL_CLOSE_EVENT) Sleep(2000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void CatchStopSignals() {
    StopEvent();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitForStopSignal() { WaitForSingleObject(StopEvent(), INFINITE); }

}  // namespace kelvora::platform
