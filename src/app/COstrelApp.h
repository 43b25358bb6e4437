#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "platform/instance_lock.h"
#include "platform/raise_channel.h"

namespace kelvora {

class UiDispatcher;

// What the program's entry fills in before start-up (from its command line).
struct StartupOptions {
    // Directory of language files, skin, animation and setting.ini; empty:
    // where platform::RunningProgramFiles() finds them.
    std::string programDirectory;
    // setting.ini in the user's directory only, as for a system install (which
    // an empty programDirectory turns on when the files are found installed).
    bool userSettingsOnly = false;
    // Logger the connection thread tries first (--logger HOST[:PORT]);
    // empty / 0: the session's defaults.
    std::string loggerAddress;
    int loggerPort = 0;
    LinkTiming timing{};
    UiDispatcher* dispatcher = nullptr;
    // Single-instance lock file; empty: InstanceLock::DefaultPath(kInstanceName).
    std::string instanceLockPath;
    // Where setting.ini goes when the program directory is read-only;
    // empty: DefaultConfigHome().
    std::string configHome;
    // Runs on the user-interface thread (through `dispatcher`) when another
    // start of the program asks for the window; empty: such a start is
    // ignored and ends.
    std::function<void()> onRaiseRequest;
};

inline constexpr const char* kInstanceName = "kelvora";

enum class StartOutcome {
    WindowClosed,    // ran the main window until it closed
    AlreadyRunning,  // another copy holds the instance lock: asked to show its window, this one ends
    Failed,          // the lock, the context or the session could not be made
};

// The application object: start-up (instance lock, AppContext, setting.ini,
// language, session and its connection thread, then the main window) and exit.
class COstrelApp {
public:
    // Shows the main window modally and returns when it closes; its result is
    // ignored. The window reaches the context and the session through theApp()
    // and theSession().
    using MainWindowRunner = std::function<int()>;

    COstrelApp() = default;
    ~COstrelApp();  // releases the instance lock
    COstrelApp(const COstrelApp&) = delete;
    COstrelApp& operator=(const COstrelApp&) = delete;

    // A context or session that already exists (installed by a test) is used
    // as it is; the options then do not apply to it.
    StartOutcome InitInstance(const StartupOptions& options, const MainWindowRunner& runMainWindow);
    // Destroys the context (writing the diagnostic line); the session is left
    // running, its threads end with the process. Returns the exit code, 0.
    int ExitInstance();
    // InitInstance then ExitInstance, as the program's entry runs them.
    int Run(const StartupOptions& options, const MainWindowRunner& runMainWindow);

private:
    platform::InstanceLock instanceLock_;
    platform::RaiseChannel raiseChannel_;
    std::unique_ptr<AppContext> context_;
};

// The process-wide logger session: null until start-up creates it.
TarnDataLog* theSession();
// Stops the session's threads, destroys it and clears the pointer. The
// program never calls it; tests do between starts.
void DestroySession();

// Ends the process with `exitCode` once ExitInstance has run. The session's
// threads are still running then, so the process's static objects are not
// destroyed under them: only the standard streams are flushed.
[[noreturn]] void EndProcess(int exitCode);

}  // namespace kelvora
