/*
 * Blocks SIGINT and SIGTERM in the calling thread, and threads started later inherit the mask, so
 * WaitForStopSignal takes one through sigwait instead of a handler.
 */
#include "platform/stop_signal.h"

#include <pthread.h>
#include <signal.h>

namespace kelvora::platform {
namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void CatchStopSignals() {
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WaitForStopSignal() {
    const sigset_t set = StopSignals();
    int signal = 0;
    sigwait(&set, &signal);
}

}  // namespace kelvora::platform
