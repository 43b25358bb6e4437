// The Modbus R/W page under Qt: its register pages live in the tab control,
// one on screen at a time, relabelled in both languages; and the inverter
// address page. Screenshots go to build/screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/plant/CModbusAddressSet.h"
#include "pages/plant/ModbusAddressRW.h"
#include "sim/LoggerSimulator.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using test::PumpUntil;
using namespace mainwin;

// Control ids of the two main-window image buttons that open the Modbus R/W page and the inverter
// address page; the tests find them through MainWidget.
constexpr ControlId kModbusButton = 1241, kAddressButton = 1197;

struct ModbusUiTest : test::MainWindowFixture {
    void SetUp() override {
        // Short scan retry and discard waits keep the connection quick, while the one-second
        // exchange wait gives each read or set room to finish, since the assertions right after a
        // click expect its answer already shown.
        LinkTiming timing;
        timing.scanRetryMs = 30;
        timing.discardWaitMs = 5;
        timing.pollPeriodMs = 100;
        timing.exchangeWaitMs = 1000;
        PrepareProgram(timing);
        // Start must return 0 before AimAtLogger points the program at the simulator, and both
        // happen before the scan thread begins so the first scan finds it.
        ASSERT_EQ(logger.Start(0), 0);
        AimAtLogger();
        session->StartScanThread();
        OpenWindow();
        // PumpUntil processes events until the session reports kConnected; the page reads below
        // depend on that connection.
        ASSERT_TRUE(test::PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
        // Runs one panel timer tick by hand and lets its events settle, so the window reflects the
        // connected state before any test step.
        window->Presenter().OnTimer(kPanelTimer);
        QApplication::processEvents();
    }

    ModbusAddressRW& Host() const {
        // The page is looked up by template and dereferenced without a null check, so it must
        // exist in the presenter.
        return *dynamic_cast<ModbusAddressRW*>(window->Presenter().PageByTemplate(ModbusAddressRW::kTemplateId));
    }
    // Part(index) is one register page, 0 to 3, matching the four tabs.
    QtPageView& PartView(int index) const { return *window->PageViewOf(Host().Part(index)); }
    QtPageView& HostView() const { return *window->PageViewOf(Host()); }
    template <class W>
    W* PartWidget(int index, ControlId id) const {
        return qobject_cast<W*>(PartView(index).Control(id));
    }
    template <class W>
    W* MainWidget(ControlId id) const {
        return qobject_cast<W*>(window->View().Control(id));
    }
    // Whether the register page's widgets are on screen.
    bool PartOnScreen(int index) const {
        // The address edit serves as a probe: isVisible is true only when the edit and every
        // ancestor up to the window are shown.
        return PartWidget<QLineEdit>(index, Host().Part(index).Map().addressEdit)->isVisible();
    }
};

TEST_F(ModbusUiTest, RegisterPagesLiveInTheTabsInBothLanguages) {
    auto* tabs = qobject_cast<QTabBar*>(HostView().Control(ModbusAddressRW::kTabs));
    ASSERT_NE(tabs, nullptr);
    // At start another navigation page is on screen, so none of the four register pages is
    // visible.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(PartOnScreen(i)) << i;  // another page is shown

    MainWidget<ImageButtonWidget>(kModbusButton)->click();
    QApplication::processEvents();
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_TRUE(PartOnScreen(0));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(PartOnScreen(i)) << i;
    // The register page sits below the tabs, inside the page area.
    const QWidget* edit = PartWidget<QLineEdit>(0, modbus_maps::Part1().addressEdit);
    const QPoint topLeft = edit->mapTo(window.get(), QPoint(0, 0));
    // Both widgets are mapped into window coordinates so their y values can be compared directly.
    EXPECT_GT(topLeft.y(), tabs->mapTo(window.get(), QPoint(0, 0)).y());

    // Read Part1 from slave 1.
    PartWidget<QLineEdit>(0, modbus_maps::Part1().addressEdit)->setText(QStringLiteral("1"));
    PartWidget<QPushButton>(0, modbus_maps::Part1().readButton)->click();
    // After a read from slave 1, the simulator's value for Part1 field 1 is expected as 2530.
    EXPECT_EQ(PartWidget<QLineEdit>(0, modbus_maps::Part1().fields[1].edit)->text(), QStringLiteral("2530"));
    EXPECT_EQ(PartWidget<QLabel>(0, modbus_maps::Part1().fields[1].label)->text(),
              Text("IDC_STATIC_OverPressure_FirstOrder"));
    Screenshot("modbus-part1-english.png");
    // Change it, set it, and read it back changed.
    auto* level = PartWidget<QLineEdit>(0, modbus_maps::Part1().fields[1].edit);
    level->setText(QStringLiteral("2600"));
    PartWidget<QPushButton>(0, modbus_maps::Part1().setButton)->click();
    // Clearing the edit before reading again proves 2600 came back from the logger and was not
    // just left in the box.
    level->clear();
    PartWidget<QPushButton>(0, modbus_maps::Part1().readButton)->click();
    EXPECT_EQ(level->text(), QStringLiteral("2600"));
    EXPECT_EQ(app.englishEvents().back().text, "Read Part1 VANTA Modbus Successfully!");
    // The event log ends with the read, and the entry before it is the set.
    EXPECT_EQ(app.englishEvents()[app.englishEvents().size() - 2].text, "Set Part1 VANTA Modbus Successfully!");

    // Chinese: the pages of the other tabs follow before they are chosen.
    MainWidget<ImageButtonWidget>(kChineseFlag)->click();
    QApplication::processEvents();
    // Part3 is not yet chosen, yet its label already has the Chinese text; the next line pins what
    // Text returns so this check cannot pass on an empty or missing string.
    EXPECT_EQ(PartWidget<QLabel>(2, modbus_maps::Part3().fields[0].label)->text(), Text("IDC_STATIC_PU_Curve"));
    EXPECT_EQ(Text("IDC_STATIC_PU_Curve"), QStringLiteral("41680  PU曲线"));
    // Choosing tab 1 shows Part2 and hides Part1.
    tabs->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(PartOnScreen(1));
    EXPECT_FALSE(PartOnScreen(0));
    PartWidget<QLineEdit>(1, modbus_maps::Part2().addressEdit)->setText(QStringLiteral("1"));
    PartWidget<QPushButton>(1, modbus_maps::Part2().readButton)->click();
    // Part2 field 4 is expected to read back as a negative number, -10.
    EXPECT_EQ(PartWidget<QLineEdit>(1, modbus_maps::Part2().fields[4].edit)->text(), QStringLiteral("-10"));
    Screenshot("modbus-part2-chinese.png");
}

TEST_F(ModbusUiTest, TheAddressPageShowsTheLoggersTable) {
    MainWidget<ImageButtonWidget>(kAddressButton)->click();
    Page* page = window->Presenter().PageByTemplate(CModbusAddressSet::kTemplateId);
    QtPageView& view = *window->PageViewOf(*page);
    // kGet reads the address table from the logger.
    qobject_cast<QPushButton*>(view.Control(CModbusAddressSet::kGet))->click();
    auto* list = qobject_cast<QTreeWidget*>(view.Control(CModbusAddressSet::kList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    // Row 1, column 4 is expected to hold 6.
    EXPECT_EQ(list->topLevelItem(1)->text(4), QStringLiteral("6"));
    // The status list was read again with the table.
    EXPECT_EQ(MainWidget<QTreeWidget>(kInverterList)->topLevelItemCount(), 3);
    Screenshot("address-page-english.png");
    MainWidget<ImageButtonWidget>(kChineseFlag)->click();
    Screenshot("address-page-chinese.png");
}

}  // namespace
}  // namespace kelvora
