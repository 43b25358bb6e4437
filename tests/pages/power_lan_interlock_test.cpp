// The power settings page driven by the real LAN page: its connection watch
// enables the compensation controls, its export switches lock the
// compensation switch, and the switch reports back with message 1224.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/plant/CPowerSetting.h"
#include "pages/settings/CLANDialog.h"
#include "support/FakePageView.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

constexpr ControlId kLanDred = 1095, kLanArcb = 1096;

struct QuietMainWindow : MainWindowLink {
    void RefreshEventList() override {}
    void ClearEventLog() override {}
};

class PowerLanInterlock : public ::testing::Test {
public:
    PowerLanInterlock() : link(0, &dispatcher) {}

    void SetUp() override {
        std::filesystem::create_directory((program.path() + "/Language"));
        test::WriteFile(program.File("Language/English.ini"),
                        "[Setting]\nLanguage=English\n[String]\nMSG_DRED_OPEN=text of MSG_DRED_OPEN\n");
        app.SetProgramDirectory(program.path());
        app.SelectLanguage("English");
        // Serial numbers from 24 on may switch DRED.
        link.sim.SetSerial("2401ABCD00000001");
        context.app = &app;
        context.session = link.session.get();
        context.mainWindow = &mainWindow;
        context.modals = &modals;
        context.dispatcher = &dispatcher;

        // Registered as the main window registers them.
        power = std::make_unique<CPowerSetting>(context);
        powerView = std::make_unique<test::FakePageView>(*power);
        context.windows.Register(PageSlot::Power, power.get());
        power->OnInitDialog();
        lan = std::make_unique<CLANDialog>(context);
        lanView = std::make_unique<test::FakePageView>(*lan);
        context.windows.Register(PageSlot::Lan, lan.get());
        lan->OnInitDialog();
    }
    void TearDown() override {
        EXPECT_TRUE(powerView->UnknownIds().empty());
        lan.reset();  // joins its refresh worker before the session goes
    }

    void Connect() {
        ASSERT_TRUE(link.Connect());
        ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pump() > 0; }));
        Tick();
    }
    // One tick of the connection watch, with its queries' answers handed back.
    void Tick() {
        lan->OnTimer(CLANDialog::kPollTimer);
        ASSERT_TRUE(test::WaitUntil([&] {
            dispatcher.Pump();
            return !lan->WatchRunning();
        }));
    }
    TarnDataLog& S() { return *link.session; }
    bool GroupEnabled() const {
        for (ControlId id : {1205, 1206, 1207, 1208, 1000, 1001, 1002, 1003, 1004})
            if (!powerView->IsEnabled(id)) return false;
        return true;
    }
    void LoggerExportMode(uint8_t mode) {
        link.sim.WithState<sim::CoreState>([mode](sim::CoreState& c) { c.exportMode = mode; });
    }

    test::FakeDispatcher dispatcher;
    test::TempDir program;
    AppContext app;
    test::SimSession link;
    QuietMainWindow mainWindow;
    test::FakeModalRunner modals;
    PageContext context;
    std::unique_ptr<CPowerSetting> power;
    std::unique_ptr<test::FakePageView> powerView;
    std::unique_ptr<CLANDialog> lan;
    std::unique_ptr<test::FakePageView> lanView;
};

TEST_F(PowerLanInterlock, ConnectionWatchEnablesTheCompensationControls) {
    Tick();  // not connected yet
    EXPECT_FALSE(GroupEnabled());
    EXPECT_FALSE(powerView->IsEnabled(1251));
    EXPECT_TRUE(powerView->IsEnabled(1591));  // UK safety stays usable

    Connect();
    EXPECT_TRUE(GroupEnabled());
    EXPECT_TRUE(powerView->IsEnabled(1251));
    EXPECT_EQ(powerView->GetCheck(1251), kUnchecked);

    // The box follows the logger's compensation state on every tick.
    LoggerExportMode(16);
    Tick();
    EXPECT_EQ(powerView->GetCheck(1251), kChecked);
    LoggerExportMode(0);
    Tick();
    EXPECT_EQ(powerView->GetCheck(1251), kUnchecked);

    // The logger goes away: the keep-alive gives up and the watch disables the group.
    link.sim.Stop();
    ASSERT_TRUE(test::WaitUntil([&] { return S().GetConnectionState() == kDisconnected; }));
    Tick();
    EXPECT_FALSE(GroupEnabled());
    EXPECT_FALSE(powerView->IsEnabled(1251));
}

TEST_F(PowerLanInterlock, ExportSwitchesOfTheLanPageLockTheCompensationSwitch) {
    Connect();
    ASSERT_TRUE(powerView->IsEnabled(1251));

    // Ticking DRED on disables the switch at once and the watch keeps it so.
    ASSERT_TRUE(lanView->Click(kLanDred));
    ASSERT_TRUE(S().Core().dredEnabled);
    EXPECT_FALSE(powerView->IsEnabled(1251));
    EXPECT_FALSE(powerView->Click(1251));
    Tick();
    EXPECT_FALSE(powerView->IsEnabled(1251));
    // Were it usable, the page's own guard would still refuse.
    power->OnLanMessage(LanToPower::EnableSwitch, true);
    ASSERT_TRUE(powerView->Click(1251));
    EXPECT_EQ(powerView->MessageBoxes().back().text, "text of MSG_DRED_OPEN");
    EXPECT_TRUE(link.RequestsOf(0x47).empty());
    powerView->SetCheck(1251, kUnchecked);

    // DRED off again frees the switch, and compensation can be switched on.
    ASSERT_TRUE(lanView->Click(kLanDred));
    ASSERT_FALSE(S().Core().dredEnabled);
    EXPECT_TRUE(powerView->IsEnabled(1251));
    ASSERT_TRUE(powerView->Click(1251));
    EXPECT_TRUE(S().Core().PowerCompensationFlag);
    ASSERT_EQ(link.RequestsOf(0x47).size(), 1u);
    Tick();
    EXPECT_TRUE(powerView->IsEnabled(1251));
    EXPECT_EQ(powerView->GetCheck(1251), kChecked);

    // ARCB switched on at the LAN page: the next tick locks the switch.
    ASSERT_TRUE(powerView->Click(1251));  // compensation off first
    ASSERT_FALSE(S().Core().PowerCompensationFlag);
    ASSERT_TRUE(lanView->Click(kLanArcb));
    ASSERT_TRUE(S().Core().arcbEnabled);
    Tick();
    EXPECT_FALSE(powerView->IsEnabled(1251));
}

}  // namespace
}  // namespace kelvora
