/*
 * End-to-end starts of COstrelApp against a LoggerSimulator on loopback. Each test calls
 * InitInstance with fast timing, its own lock file and configuration home, and a callback that
 * runs where the main window would, with theApp() and theSession() already set. The checks cover
 * the settings file, the chosen language, the two globals, the single-instance guard, and the
 * session that keeps running after ExitInstance. TearDown destroys that session before stopping
 * the simulator.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/COstrelApp.h"
#include "log/diag_log.h"
#include "platform/codepage.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using test::FastTiming;
using test::WaitUntil;

// A program directory holding the shipped language files, a user directory,
// a lock file of its own and a simulated logger on loopback.
class Startup : public ::testing::Test {
protected:
    // The shipped language files are copied in so lookups give real texts, and the diagnostic log
    // is sent into the program directory; both globals must be null before each test, so no
    // earlier test left an app or a session behind.
    void SetUp() override {
        fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path() / "Language";
        fs::create_directory(program.File("Language"));
        for (const char* name : {"Chinese.ini", "English.ini"})
            fs::copy_file(source / name, program.File("Language") + "/" + name);
        diaglog::Redirect(program.File("kelvora.log"));
        ASSERT_EQ(logger.Start(), 0);
        ASSERT_EQ(theApp(), nullptr);
        ASSERT_EQ(theSession(), nullptr);
    }
    void TearDown() override {
        // ExitInstance leaves the session running, so it is destroyed here explicitly, before the
        // logger it talks to is stopped.
        DestroySession();
        logger.Stop();
        diaglog::Redirect("");
    }
    StartupOptions Options(const std::string& programDirectory) const {
        StartupOptions o;
        o.programDirectory = programDirectory;
        o.loggerAddress = "127.0.0.1";
        o.loggerPort = logger.Port();
        o.timing = FastTiming();
        // The lock lives in its own directory, so a second copy started with another program
        // directory still meets the same lock.
        o.instanceLockPath = runtime.File("kelvora.lock");
        o.configHome = config.path();
        return o;
    }
    std::string DiagnosticText() const { return platform::Utf16LeToUtf8(test::ReadFile(program.File("kelvora.log"))); }

    test::TempDir program, config, runtime;
    sim::LoggerSimulator logger;
};

TEST_F(Startup, FirstStartAgainstTheSimulator) {
    struct Seen {
        bool ran = false;
        std::string settings, language, closeText, address, serial;
        int port = 0;
        bool connected = false;
    } seen;
    COstrelApp app;
    StartOutcome outcome = app.InitInstance(Options(program.path()), [&] {
        seen.ran = true;
        seen.settings = test::ReadFile(program.File("setting.ini"));
        seen.language = theApp()->currentLanguage();
        seen.closeText = theApp()->LookupString("IDC_CLOSE");
        TarnDataLog* session = theSession();
        seen.address = session->IpAddress();
        seen.port = session->Port();
        // WaitUntil polls until the session reports kConnected, and the serial number is read only
        // after that.
        seen.connected = WaitUntil([&] { return session->GetConnectionState() == kConnected; });
        seen.serial = session->SerialNumber();
        return 1;
    });
    // The callback returned 1 and the outcome is still WindowClosed, so its return value does not
    // set the outcome.
    EXPECT_EQ(outcome, StartOutcome::WindowClosed);
    ASSERT_TRUE(seen.ran);
    EXPECT_EQ(seen.settings, "[Setting]\nLanguage=Chinese\n");
    EXPECT_EQ(seen.language, "Chinese");
    EXPECT_EQ(seen.closeText, "关闭");
    EXPECT_EQ(seen.address, "127.0.0.1");
    EXPECT_EQ(seen.port, logger.Port());
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(seen.serial, logger.Core().serial);

    // Exit: the context goes with one diagnostic line; the session stays up.
    EXPECT_EQ(DiagnosticText().find("Uninitialize Monitor Help: Success!"), std::string::npos);
    EXPECT_EQ(app.ExitInstance(), 0);
    EXPECT_EQ(theApp(), nullptr);
    EXPECT_NE(DiagnosticText().find("Uninitialize Monitor Help: Success!"), std::string::npos);
    ASSERT_NE(theSession(), nullptr);
    EXPECT_EQ(theSession()->GetConnectionState(), kConnected);
}

TEST_F(Startup, LanguageChosenEarlierComesBack) {
    test::WriteFile(program.File("setting.ini"), "[Setting]\r\nLanguage=English\r\n");
    std::string closeText;
    COstrelApp app;
    app.InitInstance(Options(program.path()), [&] {
        closeText = theApp()->LookupString("IDC_CLOSE");
        theApp()->SelectLanguage("Chinese");
        return 0;
    });
    app.ExitInstance();
    EXPECT_EQ(closeText, "Close");
    EXPECT_EQ(test::ReadFile(program.File("setting.ini")), "[Setting]\r\nLanguage=Chinese\r\n");
}

// A second copy started while the first runs ends with AlreadyRunning: its callback never runs, no
// setting.ini appears in its directory, and the first copy's context, session and language stay as
// they were.
TEST_F(Startup, SecondCopyEndsAtOnceAndSilently) {
    test::TempDir secondProgram;
    bool secondWindowRan = false;
    StartOutcome secondOutcome = StartOutcome::WindowClosed;
    AppContext* firstContext = nullptr;
    bool firstUnaffected = false;

    auto first = std::make_unique<COstrelApp>();
    first->InitInstance(Options(program.path()), [&] {
        firstContext = theApp();
        TarnDataLog* firstSession = theSession();
        {
            COstrelApp second;
            secondOutcome = second.InitInstance(Options(secondProgram.path()), [&] {
                secondWindowRan = true;
                return 0;
            });
            second.ExitInstance();
        }
        firstUnaffected =
            theApp() == firstContext && theSession() == firstSession && firstContext->currentLanguage() == "Chinese";
        return 0;
    });

    EXPECT_EQ(secondOutcome, StartOutcome::AlreadyRunning);
    EXPECT_FALSE(secondWindowRan);
    EXPECT_FALSE(test::FileExists(secondProgram.File("setting.ini")));
    EXPECT_TRUE(firstUnaffected);
    // Neither the second copy's ExitInstance nor the still-running first copy has written the exit
    // line.
    EXPECT_EQ(DiagnosticText().find("Uninitialize Monitor Help"), std::string::npos);

    // Once the first copy has ended, a new one starts.
    first->ExitInstance();
    // The first app is destroyed as well as exited before the third one starts in the second
    // directory.
    first.reset();
    COstrelApp third;
    bool thirdRan = false;
    EXPECT_EQ(third.InitInstance(Options(secondProgram.path()),
                                 [&] {
                                     thirdRan = true;
                                     return 0;
                                 }),
              StartOutcome::WindowClosed);
    third.ExitInstance();
    EXPECT_TRUE(thirdRan);
}

// Outside Wine the guard is a lock file; one that cannot be created in a missing directory fails
// the start before any context, session or setting.ini exists.
TEST_F(Startup, UnusableLockFileStopsTheStart) {
    if (test::RunningUnderWine())
        GTEST_SKIP() << "the Windows single-instance guard is a named mutex, not a lock file: a lock file in a missing "
                        "directory cannot stop the start";
    StartupOptions o = Options(program.path());
    o.instanceLockPath = runtime.File("missing/kelvora.lock");
    bool ran = false;
    COstrelApp app;
    EXPECT_EQ(app.InitInstance(o,
                               [&] {
                                   ran = true;
                                   return 0;
                               }),
              StartOutcome::Failed);
    EXPECT_FALSE(ran);
    EXPECT_EQ(theApp(), nullptr);
    EXPECT_EQ(theSession(), nullptr);
    EXPECT_FALSE(test::FileExists(program.File("setting.ini")));
}

TEST_F(Startup, ProcessEndsWhileTheSessionStillRuns) {
    // The threadsafe style runs the block in a freshly started child process, so the parent's
    // globals are not involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            COstrelApp app;
            app.InitInstance(Options(program.path()), [&] {
                WaitUntil([] { return theSession()->GetConnectionState() == kConnected; });
                return 0;
            });
            // Still polling the logger: the keep-alive thread runs on.
            EndProcess(app.ExitInstance() == 0 && theSession()->GetConnectionState() == kConnected ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

// A system install writes nothing beside its files, even where it could (root).
TEST_F(Startup, SystemInstallKeepsItsSettingsInTheUsersDirectory) {
    StartupOptions o = Options(program.path());
    // userSettingsOnly sends the settings to config/kelvora/setting.ini even though the program
    // directory is writable.
    o.userSettingsOnly = true;
    std::string closeText;
    COstrelApp app;
    EXPECT_EQ(app.InitInstance(o,
                               [&] {
                                   closeText = theApp()->LookupString("IDC_CLOSE");
                                   return 0;
                               }),
              StartOutcome::WindowClosed);
    app.ExitInstance();
    // The language files beside the program are still used; only setting.ini moves to the user's
    // directory.
    EXPECT_EQ(closeText, "关闭");
    EXPECT_FALSE(test::FileExists(program.File("setting.ini")));
    EXPECT_EQ(test::ReadFile(config.File("kelvora/setting.ini")), "[Setting]\nLanguage=Chinese\n");
}

}  // namespace
}  // namespace kelvora
