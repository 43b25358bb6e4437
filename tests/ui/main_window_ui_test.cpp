/*
 * Drives the main window through its Qt view against a logger simulator: its controls and their
 * sizes, language switches, the system menu, dragging, resizing, pages hosted on tabs, connection
 * status, and typed addresses that must reach the simulator unchanged. Each window test opens the
 * window through MainWindowFixture, acts on widgets looked up by control id, and pumps the event
 * loop so that posted work and layout take effect before anything is checked. The connection tests
 * start the simulator and the session's scan thread, then tick the page or panel timers by hand. A
 * separate test checks that the UI dispatcher runs work posted from another thread on the UI
 * thread, in order.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/settings/CLANDialog.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/IpAddressEdit.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using test::PumpUntil;
using namespace mainwin;

// Every control of the main window's template.
const ControlId kNamedControls[] = {1188, 1189, 1193, 1194, 1196, 1197, 1429, 1240, 1241, 1187, 1191,
                                    1045, 1195, 1192, 1190, 2002, 1067, 1092, 1205, 1206, 1207, 3001,
                                    1223, 1186, 1083, 1041, 2000, 1259, 1038, 1046, 1008, 3000};

// Fixture over test::MainWindowFixture whose link uses the fast test timings. The window is built
// only by Open, so a test can set up its session before the window exists.
struct MainWindowUiTest : test::MainWindowFixture {
    void SetUp() override {
        test::App();
        PrepareProgram(test::FastTiming());
    }
    void Open() {
        OpenWindow();
        QApplication::processEvents();
    }
    // Looks up a control by id and casts it. The result is nullptr when the id is unknown or the
    // widget has another type, and the ASSERT_NE checks catch that case.
    template <class W>
    W* Widget(ControlId id) const {
        return qobject_cast<W*>(window->View().Control(id));
    }
    // Counts the scroll areas named pageArea that are currently visible; after a page switch
    // exactly one should be.
    int VisiblePages() const {
        int visible = 0;
        for (auto* area : window->ClientArea()->findChildren<QScrollArea*>(QStringLiteral("pageArea")))
            visible += area->isVisible() ? 1 : 0;
        return visible;
    }
    // Starts the simulator, aims the session at it and waits for kConnected. The panel timer is
    // then ticked once by hand, so the panel shows the connection without waiting for its own
    // period.
    void ConnectToSimulator() {
        ASSERT_EQ(logger.Start(0), 0);
        AimAtLogger();
        session->StartScanThread();
        ASSERT_TRUE(PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
        window->Presenter().OnTimer(kPanelTimer);
        QApplication::processEvents();
    }
};

TEST_F(MainWindowUiTest, BuildsEveryNamedControlAtItsFixedSize) {
    Open();
    // Every id in the table must produce a widget, and the streamed id names the one that is
    // missing.
    for (ControlId id : kNamedControls) EXPECT_NE(window->View().Control(id), nullptr) << id;
    const DialogUnits units;
    // The client area is laid out in dialog units, so its pixel size must equal the template's
    // size converted to pixels.
    EXPECT_EQ(window->ClientArea()->size(), units.ToPixels(kWidthDlu, kHeightDlu));
    // Opens at its designed size where the screen has room; it may be made smaller.
    EXPECT_EQ(window->size(), window->DesignedSize());
    EXPECT_LT(window->minimumSize().width(), window->DesignedSize().width());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kelvora V") + QString::fromLatin1(kVersion));
    // Navigation buttons are image buttons placed as the template says.
    auto* lan = Widget<ImageButtonWidget>(kLanButton);
    ASSERT_NE(lan, nullptr);
    // The button's geometry is the template rectangle in dialog units, converted with the same
    // DialogUnits.
    EXPECT_EQ(lan->geometry(), units.ToPixels(DluRect{6, 9, 90, 26}));
    EXPECT_EQ(lan->ImageId(), 194);
    EXPECT_EQ(window->PageRect().left(), 150);
    EXPECT_EQ(window->PageRect().width(), 610);
    EXPECT_EQ(VisiblePages(), 1);
    EXPECT_FALSE(Widget<QPushButton>(kParaSet)->isVisible());
    EXPECT_FALSE(Widget<QPushButton>(kGet)->isEnabled());
    // A new window already holds one event; the next test reads it as the Chinese welcome line.
    EXPECT_EQ(Widget<QTreeWidget>(kEventList)->topLevelItemCount(), 1);
    EXPECT_EQ(Widget<QTreeWidget>(kInverterList)->columnCount(), 3);
    EXPECT_EQ(Widget<QTreeWidget>(kInverterList)->columnWidth(1), 115);
}

TEST_F(MainWindowUiTest, LanguageSwitchRelabelsTheWindow) {
    Open();
    EXPECT_EQ(Widget<QPushButton>(kClearLog)->text(), Text("IDC_BUTTON_MAIN_PAGE_CLEAR"));
    const QString englishClear = Widget<QPushButton>(kClearLog)->text();
    // The flag switches the application's language, not only the window's. Labels are therefore
    // compared with string-table lookups made in the new language.
    Widget<ImageButtonWidget>(kChineseFlag)->click();
    QApplication::processEvents();
    EXPECT_EQ(app.currentLanguage(), "Chinese");
    EXPECT_NE(Widget<QPushButton>(kClearLog)->text(), englishClear);
    for (auto [id, key] : {std::pair{kClearLog, "IDC_BUTTON_MAIN_PAGE_CLEAR"},
                           {kGet, "IDC_BUTTON_INVERTER_STATUS_FOR_GPRS_GET"},
                           {kSetTime, "IDC_BUTTON_SYNC_TIME"}})
        EXPECT_EQ(Widget<QAbstractButton>(id)->text(), Text(key)) << id;
    EXPECT_EQ(Widget<QLabel>(kLogTitle)->text(), Text("IDC_STATIC_LOGINFO"));
    EXPECT_EQ(Widget<QGroupBox>(kFrame)->title(), Text("IDC_STATIC_MAIN_PAGE_CONFIG"));
    auto* events = Widget<QTreeWidget>(kEventList);
    EXPECT_EQ(events->headerItem()->text(1), Text("IDC_BUTTON_MAIN_PAGE_MESSAGE"));
    EXPECT_EQ(events->topLevelItem(0)->text(1), QStringLiteral("欢迎使用Kelvora!"));
    EXPECT_EQ(Widget<ImageButtonWidget>(kLanButton)->ImageId(), 194);
    EXPECT_EQ(Widget<ImageButtonWidget>(1193)->ImageId(), 217);
    // The system menu follows with its check marks.
    QMenu* menu = window->View().SystemMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains(Text("IDC_ABOUTBOX")));
    EXPECT_TRUE(texts.contains(Text("IDC_LANGUAGE_SETTING")));
}

TEST_F(MainWindowUiTest, EscapeDoesNotCloseTheWindowButCloseDoes) {
    Open();
    // Escape sent straight to the window must leave it open. Only the caption's close button ends
    // it, with kIdCancel as the result.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &escape);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    window->Caption()->CloseButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), kIdCancel);
}

TEST_F(MainWindowUiTest, DraggingAnEmptyPartOfTheClientAreaMovesTheWindow) {
    Open();
    window->move(100, 100);
    QApplication::processEvents();
    const QPoint before = window->pos();
    QWidget* client = window->ClientArea();
    const QPoint inside(3, 325);  // left of the navigation column: only the frame is there
    // The press must land on the frame group box and not on a control, otherwise there would be no
    // empty area to drag.
    ASSERT_EQ(client->childAt(inside), window->View().Control(kFrame));
    const QPoint global = client->mapToGlobal(inside);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press goes to the frame under the cursor, while the move and the release go to the
    // client area. The window must follow the 40, 30 step of the global position.
    QApplication::sendEvent(window->View().Control(kFrame), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(40, 30)), QPointF(global + QPoint(40, 30)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(inside + QPoint(40, 30)), QPointF(global + QPoint(40, 30)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(client, &release);
    EXPECT_EQ(window->pos(), before + QPoint(40, 30));
}

// The system menu's Maximise (and the caption's button) maximises the window
// and restores it; a larger window gives the page area the room.
TEST_F(MainWindowUiTest, MaximisedThePageAreaTakesTheRoom) {
    Open();
    QMenu* menu = window->View().SystemMenu();
    ASSERT_NE(menu, nullptr);
    QAction* maximise = nullptr;
    // The action may carry the text of either string key; if both match, the last one wins.
    for (QAction* a : menu->actions())
        if (a->text() == Text("SC_MAXIMIZE") || a->text() == Text("IDC_MAX")) maximise = a;
    ASSERT_NE(maximise, nullptr);
    maximise->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->windowState() & Qt::WindowMaximized);
    // The caption's maximise button toggles the state back, so the window is restored before the
    // resize below.
    window->Caption()->MaximiseButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);

    auto* area = window->ClientArea()->findChild<QScrollArea*>(QStringLiteral("pageArea"));
    ASSERT_NE(area, nullptr);
    const QRect pageBefore = area->geometry();
    const QRect panelBefore = window->View().Control(kStatusEdit)->geometry();
    const QRect eventsBefore = window->View().Control(kEventList)->geometry();
    // The window grows 300 wider and 200 taller. The page area gains 300 in width and 134 in
    // height, and the status edit moves right by 300. The event list moves down 134, gets 300
    // wider and 66 taller, so 134 plus 66 uses all 200.
    window->resize(window->size() + QSize(300, 200));
    QApplication::processEvents();
    // Of the height, a third goes to the event log and the rest to the page area.
    EXPECT_EQ(area->geometry(), pageBefore.adjusted(0, 0, 300, 134));
    EXPECT_EQ(window->View().Control(kStatusEdit)->geometry(), panelBefore.translated(300, 0));
    EXPECT_EQ(window->View().Control(kEventList)->geometry(), eventsBefore.translated(0, 134).adjusted(0, 0, 300, 66));
    // The LAN page's groups spread over the wider area.
    EXPECT_GT(area->widget()->width(), pageBefore.width() + 200);
    Screenshot("main-larger.png");
}

TEST_F(MainWindowUiTest, SystemMenuSwitchKeepsTheImages) {
    Open();
    // The system-menu command switches the language just as the flag does, and afterwards the flag
    // button shows its inactive image.
    window->View().RunSysCommand(kChineseCommand);
    EXPECT_EQ(app.currentLanguage(), "Chinese");
    EXPECT_EQ(Widget<ImageButtonWidget>(1193)->ImageId(), 218);  // still the other-language image
    EXPECT_EQ(Widget<ImageButtonWidget>(kChineseFlag)->ImageId(), kChineseFlagInactive);
    EXPECT_EQ(Widget<QPushButton>(kClearLog)->text(), Text("IDC_BUTTON_MAIN_PAGE_CLEAR"));
}

TEST_F(MainWindowUiTest, ConnectedToTheSimulatorInBothLanguagesWithScreenshots) {
    Open();
    ConnectToSimulator();
    EXPECT_EQ(Widget<QLineEdit>(kSerialEdit)->text().toStdString(), logger.Core().serial);
    EXPECT_TRUE(Widget<QLineEdit>(kVersionEdit)->text().startsWith(QStringLiteral("V1.")));
    // Get is enabled only once connected. Its click fills the inverter list from the simulator,
    // with three rows here.
    EXPECT_TRUE(Widget<QPushButton>(kGet)->isEnabled());
    Widget<QPushButton>(kGet)->click();
    EXPECT_EQ(Widget<QTreeWidget>(kInverterList)->topLevelItemCount(), 3);
    EXPECT_EQ(Widget<QLineEdit>(kCounts)->text(), QStringLiteral("2/1"));
    Screenshot("main-english.png");

    Widget<ImageButtonWidget>(kChineseFlag)->click();
    // Get is clicked again after the switch, so the list's status column is checked against the
    // Chinese string.
    Widget<QPushButton>(kGet)->click();
    EXPECT_EQ(Widget<QTreeWidget>(kInverterList)->topLevelItem(0)->text(2), Text("IDC_ONLINE"));
    EXPECT_EQ(Widget<QLineEdit>(kStatusEdit)->text(), Text("IDC_CONNECT_SUCCESS_STATUS1"));
    Screenshot("main-chinese.png");

    // Another page, and the system menu.
    Widget<ImageButtonWidget>(1193)->click();
    // Switching to another page still leaves exactly one page area visible.
    EXPECT_EQ(VisiblePages(), 1);
    Screenshot("main-chinese-power-page.png");
    // A page this build does not have yet says so.
    Widget<ImageButtonWidget>(1429)->click();
    // A page that has no content yet also takes the single visible slot.
    EXPECT_EQ(VisiblePages(), 1);
    Screenshot("main-chinese-placeholder-page.png");
}

// A page that hosts other pages on its tabs, as the Modbus register host
// page does, and a page that lives on one of them.
class TabHostPage : public Page {
public:
    // Id of the tab control; the part's view is created on this control.
    static constexpr ControlId kTabs = 40;
    // The host uses template 710, matching its layout's templateId; the part uses 711.
    explicit TabHostPage(PageContext& c) : Page(c, 710) {}
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = 710;
        l.Group(GroupBox(41, "Registers")).Row({TabControl(kTabs)});
        return l;
    }
    void OnInitDialog() override {
        View().AddTab(kTabs, "Part 1");
        View().AddTab(kTabs, "Part 2");
        // The pages of the tabs are created with the host, as its children.
        if (Context().host) Context().host->CreatePageView(part, this, kTabs);
        part.OnInitDialog();
    }
    class Part : public Page {
    public:
        // The part is built from whatever the host's Context() returns, in the member initializer,
        // after the host's Page base has been constructed.
        explicit Part(PageContext& c) : Page(c, 711) {}
        PageLayout Layout() const override {
            PageLayout l;
            l.templateId = 711;
            l.Group(GroupBox(51, "Grid protection")).Row({Label(52, "41500"), Edit(53)});
            return l;
        }
    } part{Context()};
};

TEST_F(MainWindowUiTest, APageHostedOnATabSitsBelowTheTabsAndFollowsItsHost) {
    Open();
    // The host is created after the window is open and given a view of its own. Its OnInitDialog
    // then creates the part's view on the host's tabs.
    TabHostPage host(context);
    window->CreatePageView(host);
    host.OnInitDialog();
    // Every presenter page is hidden so that only the host and its part are shown. PageAt returns
    // null past the last page, which ends the loop.
    for (int i = 0; window->Presenter().PageAt(i); ++i) window->Presenter().PageAt(i)->ShowWindow(false);
    host.ShowWindow(true);
    host.part.ShowWindow(true);
    QApplication::processEvents();

    QtPageView* hostView = window->PageViewOf(host);
    QtPageView* partView = window->PageViewOf(host.part);
    ASSERT_NE(hostView, nullptr);
    ASSERT_NE(partView, nullptr);
    QWidget* tabs = hostView->Control(TabHostPage::kTabs);
    ASSERT_NE(tabs, nullptr);
    // The part's window must be a descendant of the host's window; that is what lets it disappear
    // with the host further down.
    EXPECT_TRUE(hostView->Window()->isAncestorOf(partView->Window()));
    EXPECT_TRUE(partView->Control(53)->isVisible());
    // Below the tabs, inside the host's page.
    const QPoint partTop = partView->Window()->mapTo(hostView->Window(), QPoint(0, 0));
    const QPoint tabsTop = tabs->mapTo(hostView->Window(), QPoint(0, 0));
    EXPECT_GE(partTop.y(), tabsTop.y() + tabs->height());
    EXPECT_GT(tabs->height(), 0);  // a bar with tabs has its height once laid out
    Screenshot("page_on_tab.png");

    // Hiding the host hides the part's controls through their parent, while the part's own visible
    // flag stays set. Showing the host again therefore brings them back.
    host.ShowWindow(false);
    EXPECT_FALSE(partView->Control(53)->isVisible());
    EXPECT_TRUE(host.part.View().IsWindowVisible());  // the part itself stays shown
    host.ShowWindow(true);
    EXPECT_TRUE(partView->Control(53)->isVisible());
    // The host is a local, while the window is a fixture member that would otherwise outlive it.
    window.reset();  // the views go before the pages
}

// Against a logger that answers at once, with the link's real waits: the
// panel says so within about two seconds, before its own first tick, and no
// advice about the PC's address appears.
TEST_F(MainWindowUiTest, AnAnsweringLoggerShowsConnectedWithinAboutTwoSeconds) {
    // A session with the default LinkTiming replaces the fixture's fast one. The context is
    // pointed at it before Open, so the window is built on this session.
    session = std::make_unique<TarnDataLog>(LinkTiming{}, &dispatcher);
    context.session = session.get();
    ASSERT_EQ(logger.Start(0), 0);
    session->SetIpAddress("127.0.0.1");
    session->SetPort(logger.Port());
    Open();
    // The clock starts just before the scan thread, so the bound below covers both connecting and
    // the status update.
    const auto start = std::chrono::steady_clock::now();
    session->StartScanThread();
    auto* status = Widget<QLineEdit>(kStatusEdit);
    ASSERT_TRUE(PumpUntil([&] { return status->text() == Text("IDC_CONNECT_SUCCESS_STATUS1"); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    EXPECT_EQ(Widget<QLabel>(kAddressText)->text().toStdString(), "127.0.0.1:" + std::to_string(logger.Port()));
    // Past the first ticks of the panel and of the LAN page's watch.
    PumpUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(3500); });
    EXPECT_EQ(status->text(), Text("IDC_CONNECT_SUCCESS_STATUS1"));
    // Each English event is checked on its own, so a failure prints the offending text.
    for (const auto& e : app.englishEvents()) EXPECT_EQ(e.text.find("connection failure"), std::string::npos) << e.text;
}

// While nothing answers, the window shows where it connects and that it
// keeps trying.
TEST_F(MainWindowUiTest, WhileNothingAnswersTheWindowShowsWhatIsTried) {
    session->SetIpAddress("127.0.0.1");
    session->SetPort(1);  // nothing listens there
    Open();
    session->StartScanThread();
    auto* status = Widget<QLineEdit>(kStatusEdit);
    const QString head = QStringLiteral("Connecting to 127.0.0.1 \u2026 attempt ");
    auto attempt = [&] { return status->text().startsWith(head) ? status->text().mid(head.size()).toInt() : 0; };
    ASSERT_TRUE(PumpUntil([&] { return attempt() >= 2; })) << status->text().toStdString();
    const int seen = attempt();
    // Waiting for a number larger than the first one seen shows that the status changes on a later
    // retry, not just once.
    ASSERT_TRUE(PumpUntil([&] { return attempt() > seen; }));  // updated on each retry
    EXPECT_EQ(Widget<QLabel>(kAddressText)->text(), QStringLiteral("127.0.0.1:1"));
    // The first presenter page is the LAN page. Its address box shows the same address the session
    // was given.
    QtPageView* lan = window->PageViewOf(*window->Presenter().PageAt(0));
    EXPECT_EQ(qobject_cast<IpAddressEdit*>(lan->Control(1151))->Text(), QStringLiteral("127.0.0.1"));
    Screenshot("main-connecting.png");
}

// The installer types the logger's new addresses key by key and presses
// Set: the logger receives exactly what was typed.
TEST_F(MainWindowUiTest, TypedAddressesReachTheLoggerByteForByte) {
    Open();
    // QTest keyboard input needs an active window, so the test waits for activation before typing.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ConnectToSimulator();
    Page* lan = window->Presenter().PageAt(0);
    ASSERT_NE(lan, nullptr);
    QtPageView* view = window->PageViewOf(*lan);
    ASSERT_NE(view, nullptr);
    // The connection watch enables the network group once its queries,
    // asked off the window's thread, are answered.
    lan->OnTimer(CLANDialog::kPollTimer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Control(1153)->isEnabled(); }));
    const std::pair<ControlId, const char*> typed[] = {
        {1151, "192.168.1.201"}, {1153, "255.255.255.0"}, {1154, "192.168.1.1"}, {1156, "192.168.1.1"}};
    for (const auto& [id, text] : typed) {
        auto* box = qobject_cast<IpAddressEdit*>(view->Control(id));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled()) << id;
        // The click puts focus in the first field and Ctrl+A selects its contents, so the typed
        // text replaces what was there.
        QTest::mouseClick(box->Field(0), Qt::LeftButton);
        QTest::keyClick(box->Field(0), Qt::Key_A, Qt::ControlModifier);
        // With a null widget, QTest sends each key to the widget that has focus at that moment, so
        // the typing follows focus if it moves between the box's fields.
        QTest::keyClicks(static_cast<QWidget*>(nullptr), QString::fromLatin1(text));
        EXPECT_EQ(box->Text().toStdString(), text);
    }
    // Requests seen so far are dropped, so only the ones caused by Set are counted.
    logger.ClearRequests();
    auto* set = qobject_cast<QPushButton*>(view->Control(1132));
    ASSERT_NE(set, nullptr);
    // The question first, No its default: refused, nothing goes out.
    auto refused = test::AnswerNextMessageBox(QMessageBox::No);
    QTest::mouseClick(set, Qt::LeftButton);
    EXPECT_TRUE(refused->seen);
    EXPECT_TRUE(refused->noIsDefault);
    EXPECT_TRUE(refused->text.contains(QStringLiteral("192.168.1.201"))) << refused->text.toStdString();
    // After the refusal, no request with function 2 may arrive within 200 ms.
    EXPECT_FALSE(logger.WaitForRequests(1, std::chrono::milliseconds(200), uint8_t{2}));
    auto agreed = test::AnswerNextMessageBox(QMessageBox::Yes);
    QTest::mouseClick(set, Qt::LeftButton);
    EXPECT_TRUE(agreed->seen);
    // Only after Yes does a function 2 request arrive. Exactly one is expected, and its checksum
    // must be valid.
    ASSERT_TRUE(logger.WaitForRequests(1, std::chrono::seconds(5), uint8_t{2}));
    std::vector<sim::SimRequest> sets;
    for (const auto& r : logger.Requests())
        if (r.function == 2) sets.push_back(r);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets[0].checksumOk);
    // The payload is compared byte for byte with the expected sixteen bytes for the four typed
    // addresses.
    EXPECT_EQ(sets[0].payload,
              (Bytes{0xC0, 0xA8, 0x01, 0xC9, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0xC0, 0xA8, 0x01, 0x01}));
    EXPECT_EQ(app.englishEvents().back().text, "Set IP Successfully!");
}

// The SCB boxes take digits only, as designed: "-1" cannot be typed.
TEST_F(MainWindowUiTest, ScbBoxesTakeDigitsOnly) {
    Open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QtPageView* view = window->PageViewOf(*window->Presenter().PageAt(0));
    for (ControlId id : {1076, 1500}) {
        auto* edit = qobject_cast<QLineEdit*>(view->Control(id));
        ASSERT_NE(edit, nullptr);
        // The box is enabled and focused by hand, so the keys reach it whatever state the page
        // left it in.
        edit->setEnabled(true);
        edit->setFocus();
        // Of "-1a.2 " only the digits 1 and 2 survive, which gives "12".
        QTest::keyClicks(edit, QStringLiteral("-1a.2 "));
        EXPECT_EQ(edit->text().toStdString(), "12") << id;
    }
}

TEST(UiDispatcherTest, PostedWorkRunsOnTheUiThreadInOrder) {
    test::App();
    QtUiDispatcher dispatcher;
    std::vector<int> order;
    std::thread::id ranOn;
    // Posting happens on the worker thread, and join makes sure all three items are queued before
    // anything is checked.
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            dispatcher.Post([&, i] {
                order.push_back(i);
                ranOn = std::this_thread::get_id();
            });
    });
    worker.join();
    // Nothing runs until the event loop is pumped, so the list is still empty after the worker has
    // finished.
    EXPECT_TRUE(order.empty());
    // Pumping runs the three items in posting order on this thread, the one that created the
    // dispatcher.
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace kelvora
