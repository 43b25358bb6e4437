#pragma once

namespace kelvora::platform {

// A console program that runs until it is told to stop: Ctrl-C or a
// termination request (SIGINT, SIGTERM; on Windows the console's Ctrl-C,
// Ctrl-Break and close events).

// Call before any thread starts: on POSIX the signals are blocked in this
// thread and in every thread it starts, so that only the waiter takes them.
void CatchStopSignals();
// Returns once a stop request has come.
void WaitForStopSignal();

}  // namespace kelvora::platform
