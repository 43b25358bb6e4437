#pragma once
// The native main window under test: the program files in a directory of
// its own, the application in English, a session over the test's timing, the
// window's dispatcher and modal runner, and a simulator to connect to.
#include <gtest/gtest.h>

#include <memory>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "win32_support.h"

namespace kelvora::test {

struct Win32WindowFixture : ::testing::Test {
    const win::DialogFont& font = Win32Setup();
    TempDir dir;
    AppContext app;
    win::Win32UiDispatcher dispatcher;
    win::Win32ModalRunner modals{font};
    sim::LoggerSimulator logger;
    std::unique_ptr<TarnDataLog> session;
    PageContext context;
    std::unique_ptr<win::MainWindow> window;

    void SetUp() override { Prepare(FastTiming()); }
    void TearDown() override {
        session->Shutdown();
        window.reset();
        Pump();
        logger.Stop();
    }
    // The program files, the language and a session that has not connected.
    void Prepare(const LinkTiming& timing) {
        CopyProgramFiles(dir);
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        session = std::make_unique<TarnDataLog>(timing, &dispatcher);
        context = PageContext{&app, session.get(), &modals, &dispatcher, nullptr, nullptr};
    }
    void OpenWindow() {
        window = std::make_unique<win::MainWindow>(context, font);
        modals.SetOwner(window->Handle());
        window->Show();
        Pump();
    }
    void ConnectToSimulator() {
        ASSERT_EQ(logger.Start(0), 0);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
        ASSERT_TRUE(PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
    }
};

}  // namespace kelvora::test
