/*
 * Starts and ends one running copy of the program. InitInstance takes the instance lock, creates
 * and installs the AppContext and the TarnDataLog session when none is installed yet, listens for
 * raise requests while the main window runs, and then stops listening. The session lives in a
 * process-wide atomic that DestroySession deletes. ExitInstance uninstalls the context only in the
 * copy that holds the lock.
 */
#include "app/COstrelApp.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "log/diag_log.h"
#include "platform/program_files.h"
#include "platform/ui_dispatcher.h"

namespace kelvora {
namespace {

std::atomic<TarnDataLog*> g_session{nullptr};

}  // namespace

TarnDataLog* theSession() { return g_session.load(); }

// exchange leaves null behind, so a second call deletes nothing.
void DestroySession() { delete g_session.exchange(nullptr); }

void EndProcess(int exitCode) {
    // _exit skips stdio flushing and static destructors, so every open stream is flushed first.
    std::fflush(nullptr);
    _exit(exitCode);
}

COstrelApp::~COstrelApp() {
    // The context is uninstalled only while it is still the installed one; a context installed by
    // someone else stays.
    if (context_ && theApp() == context_.get()) SetTheApp(nullptr);
}

StartOutcome COstrelApp::InitInstance(const StartupOptions& options, const MainWindowRunner& runMainWindow) {
    const std::string lockPath = options.instanceLockPath.empty() ? platform::InstanceLock::DefaultPath(kInstanceName)
                                                                  : options.instanceLockPath;
    switch (instanceLock_.Acquire(lockPath)) {
        case platform::InstanceLock::Result::Acquired:
            break;
        case platform::InstanceLock::Result::HeldElsewhere:
            // The installer who starts it again is looking for the window.
            (void)platform::RaiseChannel::Knock(lockPath);
            return StartOutcome::AlreadyRunning;
        case platform::InstanceLock::Result::Failed:
            return StartOutcome::Failed;
    }

    // A context installed beforehand, as tests do, is used as it is.
    if (!theApp()) {
        context_.reset(new (std::nothrow) AppContext());
        if (!context_) return StartOutcome::Failed;
        std::string directory = options.programDirectory;
        bool userSettingsOnly = options.userSettingsOnly;
        if (directory.empty()) {
            const platform::ProgramFiles& files = platform::RunningProgramFiles();
            directory = files.directory;
            // Without a given directory, the running program's files decide, and an installed
            // program keeps its settings in the user's copy only.
            userSettingsOnly = userSettingsOnly || files.installed;
        }
        context_->SetProgramDirectory(directory);
        const std::string configHome = options.configHome.empty() ? DefaultConfigHome() : options.configHome;
        if (userSettingsOnly)
            context_->PrepareUserSettingsFile(configHome);
        else
            context_->PrepareSettingsFile(configHome);
        context_->SelectLanguage("");
        // Installed only after the settings and language are prepared, so theApp never returns a
        // half-prepared context.
        SetTheApp(context_.get());
    }

    if (!theSession()) {
        auto* session = new (std::nothrow) TarnDataLog(options.timing, options.dispatcher);
        if (!session) return StartOutcome::Failed;
        if (!options.loggerAddress.empty()) session->SetIpAddress(options.loggerAddress);
        if (options.loggerPort > 0) session->SetPort(options.loggerPort);
        // The session tells when the link is lost and when it is back; the
        // pair arrives on the user-interface thread.
        session->SetLinkEventSink([](const std::string& english, const std::string& chinese) {
            // The context is looked up on each event, so events arriving after it is cleared are
            // dropped.
            if (AppContext* app = theApp()) {
                app->LogEvent(english, chinese);
                app->RefreshEventList();
            }
        });
        // Stored before the scan thread starts, so theSession finds the session from then on.
        g_session.store(session);
        session->StartScanThread();
    }

    // The raise is posted to the dispatcher so that it runs on the user-interface thread; without
    // both a callback and a dispatcher, nothing listens.
    if (options.onRaiseRequest && options.dispatcher) {
        UiDispatcher* dispatcher = options.dispatcher;
        std::function<void()> raise = options.onRaiseRequest;
        (void)raiseChannel_.Listen(lockPath, [dispatcher, raise] { dispatcher->Post(raise); });
    }
    if (runMainWindow) (void)runMainWindow();
    raiseChannel_.Stop();
    return StartOutcome::WindowClosed;
}

int COstrelApp::ExitInstance() {
    // A copy stopped by the instance guard owns nothing to tear down.
    if (instanceLock_.Held() && theApp()) {
        AppContext* installed = theApp();
        SetTheApp(nullptr);
        // The context is freed only when the installed one is this copy's own.
        if (installed == context_.get()) context_.reset();
        TARN_LOG(2, "Uninitialize Monitor Help: Success!");
    }
    return 0;
}

int COstrelApp::Run(const StartupOptions& options, const MainWindowRunner& runMainWindow) {
    (void)InitInstance(options, runMainWindow);
    return ExitInstance();
}

}  // namespace kelvora
