// The protocol, remote control and GPRS pages in the real window against the
// simulator, in both languages, with a screenshot of each for people to
// look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <chrono>
#include <functional>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/plant/CTarnRemoteControlSetDlg.h"
#include "pages/settings/CAgreementSetDlg.h"
#include "pages/settings/CGPRSDialog.h"
#include "sim/LoggerSimulator.h"
#include "sim/handlers_gprs.h"
#include "sim/handlers_remote.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/images/Images.h"
#include "ui/main/MainWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using test::PumpUntil;
using namespace mainwin;

// Each test runs SetUp with fast link timing and then calls OpenConnected before it navigates. The
// helpers below find controls by page template and control id. On gives null when the page has no
// view, or when the control is not of the asked type.
struct ProtocolPagesUiTest : test::MainWindowFixture {
    void SetUp() override { PrepareProgram(test::FastTiming()); }
    // The window connected to a simulated logger of `version`.
    void OpenConnected(int version) {
        // The order is: window, logger version, Start, aim, scan. The version is set before the
        // logger starts, as the fixture requires.
        OpenWindow();
        logger.SetVersion(version);
        // Start returns 0 on success. AimAtLogger then reads the logger's port back with Port().
        ASSERT_EQ(logger.Start(0), 0);
        AimAtLogger();
        session->StartScanThread();
        // PumpUntil keeps the Qt loop running, so results that the scan thread sends through the
        // dispatcher get delivered. It fails the test after ten seconds.
        ASSERT_TRUE(PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
        // This runs one panel tick now rather than waiting for the timer's interval, so the window
        // reflects the new connection before a test looks at it.
        window->Presenter().OnTimer(kPanelTimer);
        QApplication::processEvents();
    }
    // Navigate asserts that the button is enabled. A page that cannot be reached then fails here,
    // with the control id in the message, instead of after a click that silently did nothing.
    void Navigate(ControlId button) {
        auto* b = qobject_cast<ImageButtonWidget*>(window->View().Control(button));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
        QApplication::processEvents();
    }
    // Clicking a flag relabels the window and its pages. The tests afterwards compare the same
    // widgets against literal Chinese strings.
    void SwitchLanguage(ControlId flag) {
        qobject_cast<ImageButtonWidget*>(window->View().Control(flag))->click();
        QApplication::processEvents();
    }
    // PageByTemplate's result is dereferenced without a check, so the template id must be one the
    // presenter knows.
    Page& PageOf(int templateId) { return *window->Presenter().PageByTemplate(templateId); }
    template <class W>
    W* On(int templateId, ControlId id) {
        QtPageView* view = window->PageViewOf(PageOf(templateId));
        return view ? qobject_cast<W*>(view->Control(id)) : nullptr;
    }
    // setText alone does not emit textEdited, so the signal is emitted by hand. The page's
    // handlers then see the value as if a user had typed it.
    void Type(int templateId, ControlId id, const QString& text) {
        auto* edit = On<QLineEdit>(templateId, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(text);
        Q_EMIT edit->textEdited(text);
    }
    // Returns the English text of the newest event, or an empty string when none is logged. Tests
    // read it right after a click, so each action's result must already be logged when the click
    // returns.
    std::string LastEvent() const { return app.englishEvents().empty() ? "" : app.englishEvents().back().text; }
};

TEST_F(ProtocolPagesUiTest, ProtocolPageReadsAndSetsInBothLanguages) {
    OpenConnected(0);
    Navigate(1196);
    constexpr int t = CAgreementSetDlg::kTemplateId;
    // This is an ASSERT because if the Get button is not visible, the page did not open and every
    // later lookup would dereference null.
    ASSERT_TRUE(On<QPushButton>(t, CAgreementSetDlg::kGetButton)->isVisible());
    On<QPushButton>(t, CAgreementSetDlg::kGetButton)->click();
    EXPECT_EQ(LastEvent(), "Get Successfully!");
    EXPECT_EQ(On<QLineEdit>(t, CAgreementSetDlg::kIecPort1Edit)->text(), QStringLiteral("2404"));
    EXPECT_TRUE(On<QRadioButton>(t, CAgreementSetDlg::kIecOn)->isChecked());
    EXPECT_FALSE(On<QRadioButton>(t, CAgreementSetDlg::kIecOff)->isChecked());
    EXPECT_EQ(On<QLabel>(t, 1313)->text(), Text("IDC_STATIC_IEC_START"));
    EXPECT_EQ(On<QPushButton>(t, CAgreementSetDlg::kSetButton)->text(), QStringLiteral("Set"));
    Screenshot("protocol-english.png");

    // The off button of DERAVM clears the COM addresses, exclusive with its on button.
    On<QRadioButton>(t, CAgreementSetDlg::kDeravmOff)->click();
    // The two radio buttons are exclusive: clicking Off unchecks On.
    EXPECT_FALSE(On<QRadioButton>(t, CAgreementSetDlg::kDeravmOn)->isChecked());
    EXPECT_EQ(On<QLineEdit>(t, CAgreementSetDlg::kCom4RtuEdit)->text(), QStringLiteral("0"));
    On<QPushButton>(t, CAgreementSetDlg::kSetButton)->click();
    EXPECT_EQ(LastEvent(), "Set Successfully!");

    // On looks each control up again, so the same widgets are checked after the language switch.
    SwitchLanguage(kChineseFlag);
    EXPECT_EQ(On<QLabel>(t, 1313)->text(), QStringLiteral("开启"));
    EXPECT_EQ(On<QPushButton>(t, CAgreementSetDlg::kGetButton)->text(), QStringLiteral("获取"));
    Screenshot("protocol-chinese.png");
}

// Each set point first shows a confirmation box. AnswerNextMessageBox is armed before the click
// because the box runs its own modal loop, and click() would not return until the box is answered.
TEST_F(ProtocolPagesUiTest, RemoteControlPageSendsAndReadsInBothLanguages) {
    OpenConnected(0);
    Navigate(1429);
    constexpr int t = CTarnRemoteControlSetDlg::kTemplateId;
    auto* list = On<QTreeWidget>(t, CTarnRemoteControlSetDlg::kValueList);
    ASSERT_NE(list, nullptr);
    // There are five rows. The second row's first column is compared with the translated item name
    // from the language file.
    EXPECT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(1)->text(0), Text("IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM2"));

    Type(t, CTarnRemoteControlSetDlg::kActivePowerEdit, QStringLiteral("300"));
    test::AnswerNextMessageBox(QMessageBox::Yes);  // the set point acts on the plant: asked first
    On<QPushButton>(t, CTarnRemoteControlSetDlg::kSetActivePower)->click();
    EXPECT_EQ(LastEvent(), "Set Active_Power Successfully!");
    // This checks the simulator's state, not only the event text, so the value really reached the
    // logger.
    EXPECT_EQ(logger.State<sim::RemoteState>().activePower, 300);
    Type(t, CTarnRemoteControlSetDlg::kPercentEdit, QStringLiteral("50"));
    test::AnswerNextMessageBox(QMessageBox::Yes);  // the set point acts on the plant: asked first
    On<QPushButton>(t, CTarnRemoteControlSetDlg::kSetPercent)->click();
    // The read comes after both sets. The list then shows 300 as written, and the percentage with
    // one decimal ("50.0").
    On<QPushButton>(t, CTarnRemoteControlSetDlg::kReadButton)->click();
    EXPECT_EQ(LastEvent(), "Read Remote Control Adjust Successfully!");
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("300"));
    EXPECT_EQ(list->topLevelItem(2)->text(1), QStringLiteral("50.0"));
    EXPECT_EQ(On<QGroupBox>(t, 1434)->title(), Text("IDC_STATIC_GROUP"));
    Screenshot("remote-control-english.png");

    SwitchLanguage(kChineseFlag);
    EXPECT_EQ(On<QGroupBox>(t, 1434)->title(), QStringLiteral("遥控遥调"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("子阵开关"));
    // The value column keeps its reading across the language switch. Only the labels are
    // retranslated.
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("300"));
    Screenshot("remote-control-chinese.png");
}

TEST_F(ProtocolPagesUiTest, GprsPageOfAVersionTwoLoggerInBothLanguages) {
    OpenConnected(2);
    // The simulator's GPRS state is set before the page opens, so both the page's watch on showing
    // and the Check button see these values.
    logger.WithState<sim::GprsState>([](sim::GprsState& g) {
        g.signalLevels = {21};
        g.nextLevel = 0;
    });
    Navigate(1189);
    constexpr int t = CGPRSDialog::kTemplateId;
    // Shown, the page ran its watch: connected, the logger's APN settings in the boxes.
    EXPECT_TRUE(On<QPushButton>(t, CGPRSDialog::kSetButton)->isEnabled());
    EXPECT_EQ(On<QLineEdit>(t, CGPRSDialog::kApnEdit)->text(), QStringLiteral("cmnet"));
    auto* password = On<QLineEdit>(t, CGPRSDialog::kPasswordEdit);
    // The show-password box switches echo mode both ways; it is clicked twice to see the box
    // restored.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    On<QCheckBox>(t, CGPRSDialog::kShowPassword)->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    On<QCheckBox>(t, CGPRSDialog::kShowPassword)->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    On<QPushButton>(t, CGPRSDialog::kCheckButton)->click();
    EXPECT_EQ(LastEvent(), "Get Signal Intensity Successfully!");
    EXPECT_EQ(On<QLineEdit>(t, CGPRSDialog::kSignalEdit)->text(), QStringLiteral("84%"));
    // The icon is fetched as a plain QWidget through the page view, since only its visibility and
    // width are checked.
    QWidget* icon = window->PageViewOf(PageOf(t))->Control(CGPRSDialog::kSignalIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_GT(icon->width(), 0);
    // The level image at kSignalIconFirst + 5 must exist at 24x16.
    EXPECT_FALSE(Images::Pixmap(CGPRSDialog::kSignalIconFirst + 5, QSize(24, 16)).isNull());

    Type(t, CGPRSDialog::kUserEdit, QStringLiteral("installer"));
    On<QPushButton>(t, CGPRSDialog::kSetButton)->click();
    EXPECT_EQ(LastEvent(), "Set APN Configuration Successfully!");
    // Core() holds what the Set wrote: the user typed above, not only a success event.
    EXPECT_EQ(logger.Core().apnUser, "installer");
    Screenshot("gprs-english.png");

    SwitchLanguage(kChineseFlag);
    EXPECT_EQ(On<QCheckBox>(t, CGPRSDialog::kShowPassword)->text(), QStringLiteral("显示"));
    EXPECT_EQ(On<QLabel>(t, CGPRSDialog::kSignalLabel)->text(), QStringLiteral("信号强度:"));
    Screenshot("gprs-chinese.png");
}

// The test walks every level id from kSignalIconFirst. Each must be a non-null 24x16 pixmap that
// differs from the one before it. The id just past the last level must give a null pixmap, so
// kSignalIconLevels matches the images that exist.
TEST(SignalIconsTest, EachLevelIsDrawnAndTheLevelsDiffer) {
    test::App();
    QImage previous;
    for (int level = 0; level < CGPRSDialog::kSignalIconLevels; ++level) {
        const QPixmap icon = Images::Pixmap(CGPRSDialog::kSignalIconFirst + level, QSize(24, 16));
        ASSERT_FALSE(icon.isNull()) << level;
        EXPECT_EQ(icon.size(), QSize(24, 16));
        const QImage image = icon.toImage();
        // The first level is compared with a null QImage, so it only has to be a real image.
        EXPECT_NE(image, previous) << level;
        previous = image;
    }
    EXPECT_TRUE(Images::Pixmap(CGPRSDialog::kSignalIconFirst + CGPRSDialog::kSignalIconLevels, QSize(24, 16)).isNull());
}

}  // namespace
}  // namespace kelvora
