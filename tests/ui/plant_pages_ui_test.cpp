// The meter configuration and environment pages on screen against the
// simulator, in English and in Chinese, with screenshots for people to
// look at (build/screenshots/).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/plant/CEnvironmentPage.h"
#include "pages/plant/TarnMeterConfig.h"
#include "sim/LoggerSimulator.h"
#include "sim/handlers_meter.h"
#include "sim/value_cases.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using test::PumpUntil;
using namespace mainwin;

// Navigation buttons on the main window; the timer id is the one WatchConnection passes to the LAN
// page.
constexpr ControlId kMeterButton = 1240, kEnvironmentButton = 1194;
constexpr int kLanConnectionTimer = 3;

struct PlantPagesUiTest : test::MainWindowFixture {
    void SetUp() override {
        PrepareProgram(test::FastTiming());
        OpenWindow();
        // The simulated logger must start (0) before the session is aimed at it and its scan
        // thread started.
        ASSERT_EQ(logger.Start(0), 0);
        AimAtLogger();
        session->StartScanThread();
        ASSERT_TRUE(PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
        // One panel tick is delivered only after the session reports kConnected.
        window->Presenter().OnTimer(kPanelTimer);
    }
    Page& PageOf(int templateId) const { return *window->Presenter().PageByTemplate(templateId); }
    template <class W>
    W* Widget(int templateId, ControlId id) const {
        // qobject_cast gives nullptr when the control is not a W, so a wrong type shows as a null
        // widget.
        return qobject_cast<W*>(window->PageViewOf(PageOf(templateId))->Control(id));
    }
    template <class W>
    W* MainWidget(ControlId id) const {
        return qobject_cast<W*>(window->View().Control(id));
    }
    // The LAN page's connection watch, which enables the environment pages.
    void WatchConnection() {
        // One tick of the LAN page's connection timer, then pumping until the per-sensor page's
        // read button 1378 is enabled.
        window->Presenter().PageByTemplate(130)->OnTimer(kLanConnectionTimer);
        ASSERT_TRUE(
            PumpUntil([&] { return Widget<QPushButton>(CEnvironmentDlgDistribute::kTemplateId, 1378)->isEnabled(); }));
    }
    void Click(ControlId navigationButton) {
        MainWidget<ImageButtonWidget>(navigationButton)->click();
        // Pumping once lets the page switch finish before the next check.
        QApplication::processEvents();
    }
    void ToChinese() {
        MainWidget<ImageButtonWidget>(kChineseFlag)->click();
        QApplication::processEvents();
        ASSERT_EQ(app.currentLanguage(), "Chinese");
    }
    // The page on screen fits the page area (the gallery test checks the
    // pages of the navigation table; the one-address variant is not one).
    void ExpectNoScrollBars() {
        QApplication::processEvents();
        int visible = 0;
        // Only scroll areas named "pageArea" count, hidden ones are skipped, and exactly one must
        // be visible.
        for (auto* area : window->ClientArea()->findChildren<QScrollArea*>(QStringLiteral("pageArea"))) {
            if (!area->isVisible()) continue;
            ++visible;
            EXPECT_FALSE(area->verticalScrollBar()->isVisible());
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        }
        EXPECT_EQ(visible, 1);
    }
    void Screenshot(const std::string& name) {
        QApplication::processEvents();
        const std::string path = test::ScreenshotDirectory() + "/" + name;
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
    }
};

TEST_F(PlantPagesUiTest, MeterPageReadsTheTableAndTheValuesInBothLanguages) {
    constexpr int kMeter = TarnMeterConfig::kTemplateId;
    Click(kMeterButton);
    ASSERT_TRUE(window->PageViewOf(PageOf(kMeter))->Control(TarnMeterConfig::kSet)->isVisible());
    // Registers are read before values; the checks follow a single processEvents.
    Widget<QPushButton>(kMeter, TarnMeterConfig::kReadRegisters)->click();
    Widget<QPushButton>(kMeter, TarnMeterConfig::kReadValues)->click();
    QApplication::processEvents();
    const auto quantities = TarnMeterConfig::Quantities();
    // The texts are compared exactly, so formatting and decimal places matter.
    EXPECT_EQ(Widget<QLineEdit>(kMeter, quantities[0].value)->text(), QStringLiteral("230.50"));
    EXPECT_EQ(Widget<QLineEdit>(kMeter, quantities[18].value)->text(), QStringLiteral("0.980"));
    EXPECT_EQ(Widget<QLineEdit>(kMeter, quantities[1].address)->text(), QStringLiteral("2"));
    EXPECT_EQ(Widget<QComboBox>(kMeter, quantities[0].precision)->currentText(), QStringLiteral("0.100"));
    EXPECT_EQ(Widget<QComboBox>(kMeter, quantities[18].precision)->currentText(), QStringLiteral("0.001"));
    EXPECT_TRUE(Widget<QLabel>(kMeter, quantities[0].unit)->isVisible());
    EXPECT_EQ(Widget<QLabel>(kMeter, quantities[14].unit)->text(), QStringLiteral("VAR"));
    // The same key is checked again after ToChinese, where Text gives the Chinese string.
    EXPECT_EQ(Widget<QLabel>(kMeter, quantities[0].label)->text(), Text("IDC_STATIC_A_V"));
    Screenshot("meter-english.png");

    ToChinese();
    EXPECT_EQ(Widget<QLabel>(kMeter, quantities[0].label)->text(), Text("IDC_STATIC_A_V"));
    EXPECT_EQ(Widget<QPushButton>(kMeter, TarnMeterConfig::kReadRegisters)->text(),
              Text("IDC_BUTTON_REGISTERCONFIG_READ"));
    // Values already read stay in their fields across the language switch.
    EXPECT_EQ(Widget<QLineEdit>(kMeter, quantities[0].value)->text(), QStringLiteral("230.50"));
    Screenshot("meter-chinese.png");
}

// What the logger holds is shown and sent back as it is: a precision no item
// lists is an item of its own, temperatures below zero read negative.
TEST_F(PlantPagesUiTest, UnlistedPrecisionsAndTemperaturesBelowZeroShowAsTheLoggerHoldsThem) {
    // Both cases are applied to the simulator before the page reads anything.
    sim::ApplyValueCase(logger, sim::ValueCase::kUnlistedPrecision);
    sim::ApplyValueCase(logger, sim::ValueCase::kBelowZero);
    constexpr int kMeter = TarnMeterConfig::kTemplateId;
    Click(kMeterButton);
    Widget<QPushButton>(kMeter, TarnMeterConfig::kReadRegisters)->click();
    QApplication::processEvents();
    auto* combo = Widget<QComboBox>(kMeter, TarnMeterConfig::Quantities()[3].precision);
    // The unlisted 0.005 is added as an eighth item, at index 7, and selected.
    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->currentIndex(), 7);
    EXPECT_EQ(combo->currentText(), QStringLiteral("0.005"));
    Screenshot("meter-unlisted-precision.png");
    Widget<QPushButton>(kMeter, TarnMeterConfig::kSet)->click();
    // Set sends the table; once the simulator counts one table set, quantity 3 must come back as 5
    // thousandths and entry 21 as 0x115.
    ASSERT_TRUE(PumpUntil([&] { return logger.State<sim::MeterState>().tableSets == 1; }));
    EXPECT_EQ(logger.State<sim::MeterState>().precisionThousandths[3], 5);
    EXPECT_EQ(logger.State<sim::MeterState>().precisionThousandths[21], 0x115);

    // The environment page's read button works only after the connection watch.
    WatchConnection();
    Click(kEnvironmentButton);
    Widget<QPushButton>(CEnvironmentDlgDistribute::kTemplateId, 1378)->click();
    QApplication::processEvents();
    // Readings below zero show with a minus sign and one decimal.
    EXPECT_EQ(Widget<QLineEdit>(CEnvironmentDlgDistribute::kTemplateId, 1375)->text(), QStringLiteral("-5.0"));
    EXPECT_EQ(Widget<QLineEdit>(CEnvironmentDlgDistribute::kTemplateId, 1369)->text(), QStringLiteral("-12.3"));
}

TEST_F(PlantPagesUiTest, EnvironmentPagesReadTheSensorsAndSwitchVariantsInBothLanguages) {
    constexpr int kPerSensor = CEnvironmentDlgDistribute::kTemplateId, kOneAddress = CEnvironmentSetDlg::kTemplateId;
    auto* read = Widget<QPushButton>(kPerSensor, 1378);
    // Stays disabled until WatchConnection.
    EXPECT_FALSE(read->isEnabled());  // until the connection watch reports the logger
    WatchConnection();
    Click(kEnvironmentButton);
    ASSERT_TRUE(read->isVisible());
    read->click();
    QApplication::processEvents();
    EXPECT_EQ(Widget<QLineEdit>(kPerSensor, 1367)->text(), QStringLiteral("5.2"));
    EXPECT_EQ(Widget<QLineEdit>(kPerSensor, 1371)->text(), QString());  // the vane does not answer
    EXPECT_EQ(Widget<QLineEdit>(kPerSensor, 1377)->text(), QStringLiteral("12.345"));
    EXPECT_EQ(Widget<QLabel>(kPerSensor, 1394)->text(), QStringLiteral("MJ/m2"));
    auto* mode = Widget<QComboBox>(kPerSensor, 1327);
    EXPECT_EQ(mode->currentText(), Text("IDC_COMBOX_MODE_CHOOSE_2"));
    // A sensor switched on, as the user would.
    Widget<QCheckBox>(kPerSensor, 1338)->click();
    // Switching the sensor on enables its field 1271.
    EXPECT_TRUE(Widget<QLineEdit>(kPerSensor, 1271)->isEnabled());
    Screenshot("environment-per-sensor-english.png");

    mode->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a user's
    // choice would be.
    emit mode->activated(0);
    QApplication::processEvents();
    // Choice 0 switches to the one-address variant: the per-sensor read button hides, button 1186
    // shows, and field 1260 carries the 5.2 already read.
    EXPECT_FALSE(read->isVisible());
    EXPECT_TRUE(Widget<QPushButton>(kOneAddress, 1186)->isVisible());
    EXPECT_EQ(Widget<QLineEdit>(kOneAddress, 1260)->text(), QStringLiteral("5.2"));
    EXPECT_TRUE(Widget<QLineEdit>(kOneAddress, 1205)->isEnabled());
    // The one-address variant is checked here for fitting without scroll bars.
    ExpectNoScrollBars();
    Screenshot("environment-one-address-english.png");

    ToChinese();
    EXPECT_EQ(Widget<QLabel>(kOneAddress, 1286)->text(), Text("IDC_STATIC_MONITOR_ADRESS"));
    EXPECT_EQ(Widget<QComboBox>(kOneAddress, 1312)->currentText(), Text("IDC_COMBOX_MODE_CHOOSE_1"));
    ExpectNoScrollBars();
    Screenshot("environment-one-address-chinese.png");
    auto* oneMode = Widget<QComboBox>(kOneAddress, 1312);
    oneMode->setCurrentIndex(1);
    // Choice 1 returns to the per-sensor page, whose mode box must show choice 2 again.
    emit oneMode->activated(1);
    QApplication::processEvents();
    EXPECT_TRUE(read->isVisible());
    EXPECT_EQ(Widget<QLabel>(kPerSensor, 1337)->text(), Text("IDC_STATIC_WIND_SPEED"));
    EXPECT_EQ(mode->currentText(), Text("IDC_COMBOX_MODE_CHOOSE_2"));
    Screenshot("environment-per-sensor-chinese.png");
}

}  // namespace
}  // namespace kelvora
