#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "discovery/sweep_net.h"
#include "link/Discovery.h"
#include "link/TarnDataLog.h"
#include "pages/dialogs/CTimeConfirm.h"
#include "pages/dialogs/CWaitDlg.h"
#include "pages/dialogs/TarnSearchDlg.h"
#include "pages/dialogs/TarnSyncTimeDlg.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtPageView.h"
#include "ui/widgets/IpAddressEdit.h"
#include "ui_support.h"

namespace kelvora {
namespace {

// One control of each kind in a flow layout, counting what reaches the presenter.
class KitchenSink : public Page {
public:
    explicit KitchenSink(PageContext& c) : Page(c, 800) {
        for (ControlId id : {10, 11, 12, 13, 14, 15})
            for (Notify n : {Notify::Clicked, Notify::Changed, Notify::SelectionChanged})
                On(id, n, [this, id, n] { heard.push_back({id, n}); });
    }
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = 800;
        l.Group(GroupBox(1, "Frame"), TitleLabel(2, "Title"))
            .Row({Label(3, "Name"), Edit(10)})
            .Row({Check(11, "Switch"), ThreeStateCheck(16, "Three")})
            .Row({Combo(12, {"one", "two"}), IpAddress(13)});
        l.Column();
        l.Group(GroupBox(4)).Row({ListControl(14)}).Row({DateTimePicker(15), Button(17, "Go").Hidden()});
        return l;
    }
    void OnTimer(int id) override { ticks.push_back(id); }
    std::vector<std::pair<ControlId, Notify>> heard;
    std::vector<int> ticks;
};

struct PageViewUiTest : ::testing::Test {
    QApplication& qapp = test::App();
    PageContext context;
    KitchenSink page{context};
    QWidget window;
    QtPageView view{page, &window, &window, DialogUnits()};
};

TEST_F(PageViewUiTest, ControlsKeepWhatThePresenterSets) {
    EXPECT_TRUE(page.HasView());
    view.SetText(10, "inverter");
    EXPECT_EQ(view.GetText(10), "inverter");
    view.SetText(1, "Frame 2");
    EXPECT_EQ(view.GetText(1), "Frame 2");
    for (int state : {kChecked, kIndeterminate, kUnchecked}) {
        view.SetCheck(16, state);
        EXPECT_EQ(view.GetCheck(16), state);
    }
    EXPECT_EQ(view.ComboCount(12), 2);
    EXPECT_EQ(view.ComboSelection(12), -1);
    EXPECT_EQ(view.AddComboEntry(12, "three"), 2);
    EXPECT_EQ(view.ComboSelection(12), -1);  // adding never selects
    view.SetComboSelection(12, 2);
    EXPECT_EQ(view.GetText(12), "three");
    view.SetComboSelection(12, 9);
    EXPECT_EQ(view.ComboSelection(12), -1);

    EXPECT_TRUE(view.IsAddressBlank(13));
    view.SetAddress(13, 0xC0A801C8);
    EXPECT_EQ(view.Address(13), 0xC0A801C8u);
    EXPECT_FALSE(view.IsAddressBlank(13));

    view.SetDateTimeFormat(15, "yyyy-MM-dd HH:mm:ss ");
    view.SetDateTime(15, DateTime{2024, 3, 31, 13, 5, 9, 0});
    EXPECT_EQ(view.GetText(15), "2024-03-31 13:05:09 ");
    EXPECT_EQ(view.GetDateTime(15), (DateTime{2024, 3, 31, 13, 5, 9, 0}));  // a Sunday

    view.InsertListColumn(14, 0, "A", 40);
    view.InsertListColumn(14, 1, "Column B", kListAutoSizeUseHeader);
    view.InsertListColumn(14, 1, "Middle", 30);
    EXPECT_EQ(view.ListColumnText(14, 1), "Middle");
    EXPECT_EQ(view.ListColumnWidth(14, 0), 40);
    EXPECT_EQ(view.InsertListRow(14, 0, "r0"), 0);
    EXPECT_EQ(view.InsertListRow(14, 99, "r1"), 1);
    view.SetListItemText(14, 1, 2, "cell");
    EXPECT_EQ(view.ListItemText(14, 1, 2), "cell");
    EXPECT_EQ(view.ListRowCount(14), 2);
    view.DeleteListRow(14, 0);
    EXPECT_EQ(view.ListItemText(14, 0, 0), "r1");
    view.DeleteAllListRows(14);
    EXPECT_EQ(view.ListRowCount(14), 0);

    EXPECT_FALSE(view.IsShown(17));
    view.Show(17, true);
    EXPECT_TRUE(view.IsShown(17));
    view.Enable(10, false);
    EXPECT_FALSE(view.IsEnabled(10));
    // Unknown ids are ignored.
    view.SetText(999, "x");
    EXPECT_EQ(view.GetText(999), "");
    EXPECT_FALSE(view.HasControl(999));
}

TEST_F(PageViewUiTest, OnlyTheUsersActionsAreNotifications) {
    view.SetText(10, "set by the page");
    view.SetCheck(11, kChecked);
    view.SetComboSelection(12, 1);
    view.SetAddress(13, 1);
    view.SetDateTime(15, DateTime{2020, 1, 1, 0, 0, 0, 3});
    EXPECT_TRUE(page.heard.empty());

    auto* edit = qobject_cast<QLineEdit*>(view.Control(10));
    edit->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, &key);
    qobject_cast<QCheckBox*>(view.Control(11))->click();
    auto* combo = qobject_cast<QComboBox*>(view.Control(12));
    emit combo->activated(0);
    const std::vector<std::pair<ControlId, Notify>> expected = {
        {10, Notify::Changed}, {11, Notify::Clicked}, {12, Notify::SelectionChanged}};
    EXPECT_EQ(page.heard, expected);
    EXPECT_EQ(view.GetCheck(11), kUnchecked);
}

TEST_F(PageViewUiTest, TimersTickIntoThePresenterUntilKilled) {
    view.SetTimer(5, 5);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (page.ticks.size() < 2 && std::chrono::steady_clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(page.ticks.size(), 2u);
    EXPECT_EQ(page.ticks[0], 5);
    view.KillTimer(5);
    page.ticks.clear();
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QApplication::processEvents();
    EXPECT_TRUE(page.ticks.empty());
}

TEST(PageViewLifetimeTest, TheViewDetachesFromThePresenter) {
    test::App();
    PageContext context;
    KitchenSink page(context);
    {
        QWidget window;
        QtPageView view(page, &window, &window, DialogUnits());
        EXPECT_EQ(&page.View(), &view);
    }
    EXPECT_FALSE(page.HasView());
}

// --- modal dialogs through the Qt runner

struct ModalUiTest : ::testing::Test {
    QApplication& qapp = test::App();
    test::TempDir dir;
    AppContext app;
    TarnDataLog session;
    QtModalRunner modals;
    PageContext context;
    void SetUp() override {
        test::CopyProgramFiles(dir);
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        context = PageContext{&app, &session, &modals, nullptr, nullptr, nullptr};
    }
    // Runs `act` on the modal dialog once it is up.
    static void WhenShown(std::function<void(QWidget*)> act) {
        QTimer::singleShot(0, [act] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
    static void Screenshot(QWidget* w, const std::string& name) {
        EXPECT_TRUE(w->grab().save(QString::fromStdString(test::ScreenshotDirectory() + "/" + name)));
    }
};

TEST_F(ModalUiTest, ConfirmationEndsWithTheButtonPressed) {
    for (auto [button, result] : {std::pair{"c1", kIdOk}, {"c2", kIdCancel}}) {
        CTimeConfirm confirm(context);
        WhenShown([this, button](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), app.LookupString("IDD_TIME_CONFIRM_Title"));
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Confirm");
            Screenshot(dialog, "time-confirm.png");
            dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        EXPECT_EQ(modals.RunModal(confirm), result);
        EXPECT_FALSE(confirm.HasView());
    }
}

TEST_F(ModalUiTest, TimePickerShowsItsFormatAndEndsWithCancel) {
    TarnSyncTimeDlg picker(context);
    WhenShown([this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), app.LookupString("IDD150_Title"));
        auto* edit = dialog->findChild<QDateTimeEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss "));
        Screenshot(dialog, "set-time.png");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    EXPECT_EQ(modals.RunModal(picker), kIdCancel);
}

TEST_F(ModalUiTest, WaitDialogIgnoresEscapeAndClosesWhenTheLoggerIsBack) {
    CWaitDlg wait(context);
    WhenShown([this](QWidget* dialog) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        Screenshot(dialog, "wait.png");
        session.SetConnectionState(kConnected);  // the next tick closes it
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(modals.RunModal(wait), kIdOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The search dialog as the user sees it while a sweep runs; Escape stops it.
TEST_F(ModalUiTest, SearchDialogShowsTheSweepAndEscapeStopsIt) {
    test::SweepNet net;
    const std::string why = net.Build(63, 7, {});
    if (!why.empty()) GTEST_SKIP() << why;
    DiscoveryOptions options;
    options.method = DiscoveryMethod::UdpNeighbour;
    options.timing.pauseMs = 600000;  // the workers stay in their first pause
    Discovery discovery(options);
    WhenShown([this](QWidget* dialog) {
        auto* bar = dialog->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 255);
        auto* text = dialog->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text().toStdString(), app.LookupString("IDC_STATIC_SEARCH"));
        Screenshot(dialog, "search.png");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    EXPECT_FALSE(RunDeviceSearch(context, discovery));
    EXPECT_FALSE(discovery.SweepRunning());
}

}  // namespace
}  // namespace kelvora
