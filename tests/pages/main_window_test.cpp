/*
 * Exercises the main window, COstrelDlg, on a fake dispatcher, modal runner, page host and page
 * view, with a real TarnDataLog session that reaches a LoggerSimulator only when a test calls
 * Connect. SetUp writes two language files in which every text is a prefix plus its key, so each
 * caption shows which language and which key produced it. The tests drive the window through view
 * clicks, OnTimer, OnSysCommand and window-table messages, then check texts, images, enabled
 * states, the one visible page and the requests the simulator received. Open must run after SetUp:
 * it builds the window from the fixture's context, attaches the view and only then calls
 * OnInitDialog. Free tests cover ConnectingText, VersionDisplayText, MergeInverterReports and the
 * navigation glyphs.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "link/requests_lan.h"
#include "pages/dialogs/CTimeConfirm.h"
#include "pages/dialogs/TarnSyncTimeDlg.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/NavigationGlyph.h"
#include "pages/main/PlaceholderPage.h"
#include "sim/LoggerSimulator.h"
#include "support/FakePageView.h"
#include "support/fast_link.h"
#include "support/file_opens.h"
#include "support/temp_dir.h"
#include "support/wine.h"

namespace kelvora {
namespace {

using namespace mainwin;
using test::FakeDispatcher;
using test::FakeModalRunner;
using test::FakePageHost;
using test::FakePageView;

// Each key here gets a line in both language files. An assertion that expects "en KEY" or "zh KEY"
// only holds for keys in this list.
const char* const kMainKeys[] = {"IDC_ABOUTBOX",
                                 "IDC_CLOSE",
                                 "IDC_MIN",
                                 "IDC_MAX",
                                 "SC_MAXIMIZE",
                                 "IDC_ENGLISH",
                                 "IDC_CHINESE",
                                 "IDC_LANGUAGE_SETTING",
                                 "IDC_STATIC_MAIN_PAGE_CONFIG",
                                 "IDC_BUTTON_MAIN_PAGE_CLEAR",
                                 "IDC_STATIC_LOGINFO",
                                 "IDC_STATIC_HRVINFO",
                                 "IDC_STATIC_INVERTERLIST",
                                 "IDC_STATIC_GPRS_HARVO_CONNECT_STATUS",
                                 "IDC_STATIC_GPRS_DATALOG_SN",
                                 "IDC_STATIC_GPRS_DATALOG_SOFTWARE_VERSION",
                                 "IDC_BUTTON_PARA_SET",
                                 "IDC_BUTTON_SYNC_TIME",
                                 "IDC_BUTTON_INVERTER_STATUS_FOR_GPRS_GET",
                                 "IDC_DATALOGGER_RESET",
                                 "IDC_STATIC_ONLINE_NUMBER",
                                 "IDC_CONNECT_FAIL_STATUS1",
                                 "IDC_CONNECT_SUCCESS_STATUS1",
                                 "IDC_ONLINE",
                                 "IDC_OFFLINE",
                                 "IDC_BUTTON_MAIN_PAGE_TIME",
                                 "IDC_BUTTON_MAIN_PAGE_MESSAGE",
                                 "IDC_STATIC_GPRS_INVERTER_LIST_ORDER",
                                 "IDC_STATIC_GPRS_INVERTER_LIST_SN",
                                 "IDC_STATIC_GPRS_INVERTER_LIST_STATUS",
                                 "IDD150_Title",
                                 "IDC_SYNC_TIME_OK",
                                 "IDC_SYNC_TIME_CANCEL",
                                 "IDC_STATIC_COMFIRM",
                                 "IDOK",
                                 "IDCANCEL",
                                 "IDC_STATIC_WAIT"};

// "en KEY" / "zh KEY" for every key: a text shows which language and which key it came from.
void WriteLanguage(const std::string& dir, const std::string& name, const std::string& prefix) {
    // The [Setting] section declares the file's language name, and the [String] section below it
    // holds the texts.
    std::string text = "[Setting]\nLanguage=" + name + "\n[String]\n";
    // For example, the English file gets the line "IDC_MIN=en IDC_MIN".
    for (const char* key : kMainKeys) text += std::string(key) + "=" + prefix + " " + key + "\n";
    text += "IDC_CONNECTING_STATUS=" + prefix + " to %1 attempt %2\n";
    test::WriteFile(dir + "/Language/" + name + ".ini", text);
}

// The main window on fakes, with a session that connects only when asked.
struct MainWindowTest : ::testing::Test {
    test::TempDir dir;
    AppContext app;
    sim::LoggerSimulator logger;
    // Created in SetUp rather than here because it takes the fixture's dispatcher and fast
    // timings.
    std::unique_ptr<TarnDataLog> session;
    FakeModalRunner modals;
    FakeDispatcher dispatcher;
    FakePageHost host;
    // Holds pointers into this fixture, so every page and window built from it must be destroyed
    // before the fixture members go away.
    PageContext context;
    // Owned separately from the view; the view wraps *window, which is why TearDown resets the
    // view first.
    std::unique_ptr<COstrelDlg> window;
    std::unique_ptr<FakePageView> view;

    // The Language directory and both files must exist, and the program directory must be set,
    // before a language is selected.
    void SetUp() override {
        std::filesystem::create_directories(dir.path() + "/Language");
        WriteLanguage(dir.path(), "English", "en");
        WriteLanguage(dir.path(), "Chinese", "zh");
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        session = std::make_unique<TarnDataLog>(test::FastTiming(), &dispatcher);
        // Built only after the session exists, because it stores the raw session pointer.
        context = PageContext{&app, session.get(), &modals, &dispatcher, nullptr, &host};
    }
    // Order matters here. The view refers to the window, the window uses the session, and Shutdown
    // stops any scan thread a test started before the simulator is stopped.
    void TearDown() override {
        view.reset();
        window.reset();
        session->Shutdown();
        logger.Stop();
    }
    // The view is attached before OnInitDialog, so everything initialisation writes lands in the
    // fake and can be inspected.
    void Open() {
        window = std::make_unique<COstrelDlg>(context);
        view = std::make_unique<FakePageView>(*window);
        window->OnInitDialog();
    }
    // The session is pointed at whatever port the simulator reports, then the test waits until the
    // scan thread reaches kConnected. The ASSERTs here end only this helper, not the test that
    // calls it.
    void Connect() {
        ASSERT_EQ(logger.Start(0), 0);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
        ASSERT_TRUE(test::WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    }
    // Reads column 1 of the event list; column 0 holds the time, as the header checked in the
    // first test shows.
    std::vector<std::string> EventTexts() const {
        std::vector<std::string> texts;
        for (int i = 0; i < view->ListRowCount(kEventList); ++i) texts.push_back(view->ListItemText(kEventList, i, 1));
        return texts;
    }
    // A button counts if its image is either selected variant, Chinese or other. A result of 1
    // therefore means exactly one navigation button looks selected, in whichever language.
    int SelectedImages() const {
        int selected = 0;
        for (const PageEntry* entry : NavigationPages()) {
            const int image = view->Image(entry->navigationButton);
            const auto& set = entry->images;
            if (image == set.selectedChinese || image == set.selectedOther) ++selected;
        }
        return selected;
    }
    // Counts over every page the window owns, not just those in the navigation table, so a stray
    // visible variant page would show up here.
    int VisiblePages() const {
        int visible = 0;
        for (const auto& p : window->Pages()) visible += p->View().IsWindowVisible() ? 1 : 0;
        return visible;
    }
};

// Without Connect the session stays disconnected, so this is the state before any logger answers.
TEST_F(MainWindowTest, InitialisationBuildsTheWindowTheWayTheUserFirstSeesIt) {
    Open();
    EXPECT_TRUE(view->UnknownIds().empty());
    EXPECT_EQ(view->Title(), std::string("Kelvora V") + kVersion);
    EXPECT_EQ(view->GetText(kClearLog), "en IDC_BUTTON_MAIN_PAGE_CLEAR");
    EXPECT_EQ(view->GetText(kCountsLabel), "en IDC_STATIC_ONLINE_NUMBER");
    EXPECT_EQ(view->ListColumnText(kInverterList, 1), "en IDC_STATIC_GPRS_INVERTER_LIST_SN");
    // The column widths are fixed numbers set at initialisation; the empty-Get test checks that a
    // refresh leaves them alone.
    EXPECT_EQ(view->ListColumnWidth(kInverterList, 0), 45);
    EXPECT_EQ(view->ListColumnWidth(kInverterList, 1), 115);
    EXPECT_EQ(view->ListColumnWidth(kEventList, 0), 55);
    EXPECT_EQ(view->ListColumnWidth(kEventList, 1), 753);
    EXPECT_EQ(view->ListColumnText(kEventList, 0), "en IDC_BUTTON_MAIN_PAGE_TIME");
    // The session starts disconnected; the panel starts disabled.
    EXPECT_EQ(view->GetText(kStatusEdit), "en IDC_CONNECT_FAIL_STATUS1");
    for (ControlId id : {kStatusEdit, kSerialEdit, kVersionEdit, kSetTime, kGet, kCounts, kParaSet, kLoggerReset})
        EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_TRUE(view->IsEnabled(kInverterList));
    EXPECT_FALSE(view->IsShown(kParaSet));
    EXPECT_FALSE(view->IsShown(kLoggerReset));
    // The panel redraws every 3000 ms, and the connection watch looks every 250 ms.
    EXPECT_EQ(view->Timers(), (std::map<int, unsigned>{{kPanelTimer, 3000}, {kConnectionWatchTimer, 250}}));
    EXPECT_EQ(view->GetText(kAddressText), "192.168.1.200:1234");
    // The welcome message is logged in both languages: the list shows the English one, and the
    // Chinese log gets its own text.
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"Welcome to use Kelvora!"});
    EXPECT_EQ(app.chineseEvents().back().text, "欢迎使用Kelvora!");

    // Eleven pages (the monitor last), placeholders where no presenter is registered; the LAN page shown.
    EXPECT_EQ(window->Pages().size(), 11u);
    // Their views, and those of the Modbus host's four register pages in its tab control.
    EXPECT_EQ(host.Count(), 15u);
    EXPECT_EQ(VisiblePages(), 1);
    EXPECT_TRUE(window->PageAt(0)->View().IsWindowVisible());
    // Template 221 exists as a page but starts hidden; the environment-mode test shows it is the
    // one-address variant swapped in behind the environment button.
    EXPECT_FALSE(window->PageByTemplate(221)->View().IsWindowVisible());
    EXPECT_EQ(window->CurrentPage(), 0);
    // Version 0: LAN selected and focused, GPRS unselected and disabled.
    EXPECT_EQ(view->Image(kLanButton), 194);
    EXPECT_EQ(view->Image(kGprsButton), 191);
    EXPECT_FALSE(view->IsEnabled(kGprsButton));
    EXPECT_EQ(view->Focus(), kLanButton);
    EXPECT_EQ(SelectedImages(), 1);
    EXPECT_EQ(view->Image(kChineseFlag), kChineseFlagInactive);
    EXPECT_EQ(view->Image(kEnglishFlag), kEnglishFlagActive);

    // The system menu: About, Close, Minimise, Maximise, the language pop-up.
    ASSERT_NE(view->MenuItem(kAboutCommand), nullptr);
    EXPECT_EQ(view->MenuItem(kAboutCommand)->text, "en IDC_ABOUTBOX");
    EXPECT_EQ(view->MenuItem(kScMaximize)->text, "en IDC_MAX");
    EXPECT_EQ(view->MenuItem(kLanguageMenu)->submenu.size(), 2u);
    EXPECT_TRUE(view->MenuItem(kEnglishCommand)->checked);
    EXPECT_FALSE(view->MenuItem(kChineseCommand)->checked);
}

// The window and its presenter pages enter the shared window table on initialisation and leave it
// when destroyed. The checks after reset rely on context outliving the window.
TEST_F(MainWindowTest, PagesAndTheWindowAreRegisteredInTheWindowTable) {
    Open();
    const PageWindows& windows = context.windows;
    EXPECT_EQ(windows.Find(PageSlot::Lan), window->PageByTemplate(130));
    EXPECT_EQ(windows.Find(PageSlot::Power), window->PageByTemplate(216));
    EXPECT_EQ(windows.Find(PageSlot::Environment), window->PageByTemplate(231));
    EXPECT_EQ(windows.Find(PageSlot::ModbusHost), window->PageByTemplate(255));
    EXPECT_EQ(windows.Find(PageSlot::Gprs), nullptr);
    EXPECT_EQ(windows.Find(PageSlot::MainWindow), window.get());
    window.reset();
    for (PageSlot slot :
         {PageSlot::Lan, PageSlot::Power, PageSlot::Environment, PageSlot::ModbusHost, PageSlot::MainWindow})
        EXPECT_EQ(windows.Find(slot), nullptr);
}

// The catalogue is the one list of pages: creation order, the page table and
// its buttons follow it.
TEST_F(MainWindowTest, PagesFollowTheCatalogue) {
    Open();
    const auto catalogue = PageCatalogue();
    ASSERT_EQ(window->Pages().size(), catalogue.size());
    for (size_t i = 0; i < catalogue.size(); ++i) EXPECT_EQ(window->Pages()[i]->TemplateId(), catalogue[i].templateId);
    std::vector<int> table;
    // PageAt walks the navigation table until it returns null. It yields 10 templates while
    // Pages() holds 11, because 221 is created but not placed in the table.
    for (int i = 0; window->PageAt(i); ++i) table.push_back(window->PageAt(i)->TemplateId());
    EXPECT_EQ(table, (std::vector<int>{130, 900, 216, 231, 226, 300, 238, 107, 255, 400}));
    std::set<int> templates;
    // insert().second is false on a repeat, so any duplicated template id in the catalogue fails
    // here with that id.
    for (const PageEntry& e : catalogue) EXPECT_TRUE(templates.insert(e.templateId).second) << e.templateId;
}

// The placeholder's title and message come from the page itself, not from the language files,
// whose texts all follow the "en KEY" form. ApplyLanguage re-reads them after the switch.
TEST_F(MainWindowTest, PlaceholdersSayWhatTheyAreInTheCurrentLanguage) {
    // A page of the table standing in for a presenter this build lacks.
    PlaceholderPage remote(context, 238);
    FakePageView page(remote);
    remote.OnInitDialog();
    EXPECT_EQ(page.GetText(PlaceholderPage::kTitleId), "Remote Control Set");
    EXPECT_EQ(page.GetText(PlaceholderPage::kMessageId), "This page is not available in this build.");
    app.SelectLanguage("Chinese");
    remote.ApplyLanguage();
    EXPECT_EQ(page.GetText(PlaceholderPage::kTitleId), "远程控制设置");
}

TEST_F(MainWindowTest, ExactlyOneNavigationButtonIsSelectedAndOnePageShown) {
    Open();
    // The GPRS page's watch, run when it is shown, has no notice left to give.
    session->Store<ConnectionNotices>().Update([](ConnectionNotices& n) { n.failureNoticeShown = true; });
    // At version 0 the GPRS button starts disabled, so it is enabled by hand before the loop
    // clicks it.
    view->Enable(kGprsButton, true);
    const auto navigation = NavigationPages();
    for (size_t k = 0; k < navigation.size(); ++k) {
        ASSERT_TRUE(view->Click(navigation[k]->navigationButton));
        // Clicking the k-th navigation button makes page k current, shows only that page and moves
        // focus to the window itself.
        EXPECT_EQ(window->CurrentPage(), static_cast<int>(k));
        EXPECT_EQ(SelectedImages(), 1);
        EXPECT_EQ(view->Image(navigation[k]->navigationButton), navigation[k]->images.selectedOther);
        EXPECT_EQ(VisiblePages(), 1);
        EXPECT_TRUE(window->PageAt(static_cast<int>(k))->View().IsWindowVisible());
        EXPECT_EQ(view->Focus(), kWindowItself);
    }
    // The click itself logs nothing.
    EXPECT_EQ(EventTexts().size(), 1u);
}

TEST_F(MainWindowTest, AVersionTwoLoggerStartsOnTheGprsPage) {
    // The version is set before Open because OnInitDialog picks the first page and the button
    // images from it.
    session->UpdateCore([](CoreData& d) { d.loggerVersion = 2; });
    Open();
    EXPECT_EQ(window->CurrentPage(), 1);
    EXPECT_TRUE(window->PageAt(1)->View().IsWindowVisible());
    EXPECT_EQ(VisiblePages(), 1);
    EXPECT_EQ(view->Image(kGprsButton), 192);
    EXPECT_EQ(view->Image(kLanButton), 193);
    EXPECT_TRUE(view->IsEnabled(kGprsButton));
    EXPECT_EQ(view->Focus(), kGprsButton);
    EXPECT_EQ(SelectedImages(), 1);
}

TEST_F(MainWindowTest, AnyOtherVersionStartsOnTheLanPageWithEveryImageSet) {
    // Version 5 is neither 0 nor 2. It falls back to the LAN page, but every button still gets a
    // nonzero image.
    session->UpdateCore([](CoreData& d) { d.loggerVersion = 5; });
    Open();
    EXPECT_EQ(window->CurrentPage(), 0);
    EXPECT_EQ(SelectedImages(), 1);
    for (const PageEntry* entry : NavigationPages())
        EXPECT_NE(view->Image(entry->navigationButton), 0) << entry->navigationButton;
    // Only the timer decides about the GPRS button for other versions.
    window->OnTimer(kPanelTimer);
    EXPECT_FALSE(view->IsEnabled(kGprsButton));
}

TEST_F(MainWindowTest, FlagSwitchRedrawsImagesButMenuSwitchLeavesThem) {
    Open();
    // As in the navigation test, the notice flag is set so that showing the GPRS page gives no
    // notice.
    session->Store<ConnectionNotices>().Update([](ConnectionNotices& n) { n.failureNoticeShown = true; });
    view->Enable(kGprsButton, true);
    view->Click(kGprsButton);
    ASSERT_TRUE(view->Click(kChineseFlag));
    EXPECT_EQ(app.currentLanguage(), "Chinese");
    EXPECT_EQ(view->GetText(kClearLog), "zh IDC_BUTTON_MAIN_PAGE_CLEAR");
    EXPECT_EQ(view->Image(kGprsButton), 212);  // still selected, Chinese image
    EXPECT_EQ(view->Image(kLanButton), 193);
    EXPECT_EQ(view->Image(1193), 217);
    EXPECT_EQ(SelectedImages(), 1);
    EXPECT_EQ(view->Image(kChineseFlag), kChineseFlagActive);
    EXPECT_EQ(view->Image(kEnglishFlag), kEnglishFlagInactive);
    // Switching language re-renders the event list from the Chinese log.
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"欢迎使用Kelvora!"});
    EXPECT_TRUE(view->MenuItem(kChineseCommand)->checked);
    EXPECT_EQ(view->MenuItem(kScMaximize)->text, "zh SC_MAXIMIZE");
    EXPECT_EQ(view->MenuItem(kLanguageMenu)->text, "zh IDC_LANGUAGE_SETTING");
    // The flag switch also writes the chosen language to the settings file.
    EXPECT_NE(test::ReadFile(app.settingsFilePath()).find("Language=Chinese"), std::string::npos);

    // Through the system menu the texts follow, the images stay.
    EXPECT_TRUE(window->OnSysCommand(kEnglishCommand));
    EXPECT_EQ(app.currentLanguage(), "English");
    EXPECT_EQ(view->GetText(kClearLog), "en IDC_BUTTON_MAIN_PAGE_CLEAR");
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"Welcome to use Kelvora!"});
    // The images stay as they were before the menu switch: the menu switch relabels texts but
    // redraws no images.
    EXPECT_EQ(view->Image(kGprsButton), 212);
    EXPECT_EQ(view->Image(kChineseFlag), kChineseFlagActive);
    EXPECT_TRUE(view->MenuItem(kEnglishCommand)->checked);
    EXPECT_FALSE(view->MenuItem(kChineseCommand)->checked);
    // ... until the next navigation click.
    view->Click(kLanButton);
    EXPECT_EQ(view->Image(kGprsButton), 191);
    EXPECT_EQ(view->Image(kLanButton), 194);
}

// FileOpens watches the two language files. Since seems to report the opens after its previous
// call for that file, as the later expectations of 0 show, so each check counts only the step
// before it.
TEST_F(MainWindowTest, TheLanguageFileIsReadOncePerSelection) {
    if (test::RunningUnderWine()) GTEST_SKIP() << "counting file opens needs inotify (FileOpens is Linux-only)";
    const std::string chinese = dir.path() + "/Language/Chinese.ini", english = dir.path() + "/Language/English.ini";
    test::FileOpens opens({chinese, english});
    ASSERT_TRUE(opens.Watching());
    app.SelectLanguage("");                                     // start-up: the language of setting.ini, English
    Open();                                                     // the window and every page, relabelled
    // Ten panel ticks must cause no further reads of either file.
    for (int i = 0; i < 10; ++i) window->OnTimer(kPanelTimer);  // half a minute of the panel's ticks
    EXPECT_EQ(opens.Since(english), 1);
    EXPECT_EQ(opens.Since(chinese), 1);  // for the name it declares: it comes first

    // The flag switch reads only the Chinese file, once, and the English file not at all.
    ASSERT_TRUE(view->Click(kChineseFlag));
    EXPECT_EQ(view->GetText(kClearLog), "zh IDC_BUTTON_MAIN_PAGE_CLEAR");
    EXPECT_EQ(opens.Since(chinese), 1);
    EXPECT_EQ(opens.Since(english), 0);
    EXPECT_TRUE(window->OnSysCommand(kEnglishCommand));
    EXPECT_EQ(opens.Since(chinese), 1);
    EXPECT_EQ(opens.Since(english), 1);
}

TEST_F(MainWindowTest, EscapeNeverClosesTheWindow) {
    Open();
    // PressEscape returning true means the key was consumed, and no end result shows the window
    // stayed open.
    EXPECT_TRUE(view->PressEscape());
    EXPECT_FALSE(view->EndResult().has_value());
}

TEST_F(MainWindowTest, SystemCommandsOutsideTheMenuGoToTheWindow) {
    Open();
    // These three return false, leaving the default handling to the window.
    EXPECT_FALSE(window->OnSysCommand(kScMinimize));
    EXPECT_FALSE(window->OnSysCommand(kScClose));
    EXPECT_FALSE(window->OnSysCommand(kScMaximize));
    // The About box is answered OK in advance, so the command can run through the fake modal
    // runner.
    modals.AnswerWith(100, kIdOk);
    // The window masks the low four bits of the command, so 0x5 still matches the About command.
    EXPECT_TRUE(window->OnSysCommand(kAboutCommand | 0x5));  // low four bits ignored
    EXPECT_EQ(modals.Shown(), std::vector<int>{100});
}

// The session's values are set directly with no logger, so only the panel tick moves them onto the
// view.
TEST_F(MainWindowTest, PanelFollowsTheConnectionOnEveryTick) {
    Open();
    session->SetSerialNumber("HV00000000000042");
    session->SetFirmwareVersion("HVFW-1.02.12");
    session->SetConnectionState(kConnected);
    window->OnTimer(kPanelTimer);
    EXPECT_EQ(view->GetText(kStatusEdit), "en IDC_CONNECT_SUCCESS_STATUS1");
    EXPECT_EQ(view->GetText(kSerialEdit), "HV00000000000042");
    // VersionDisplayText turns "HVFW-1.02.12" into "V1.12", as its own test below traces.
    EXPECT_EQ(view->GetText(kVersionEdit), "V1.12");
    for (ControlId id : {kStatusLabel, kStatusEdit, kSerialEdit, kVersionEdit, kSetTime, kGet, kCounts})
        EXPECT_TRUE(view->IsEnabled(id)) << id;
    view->InsertListRow(kInverterList, 0, "01");

    // One tick after the session lost the link the panel is disabled.
    session->SetConnectionState(kDisconnected);
    window->OnTimer(kPanelTimer);
    EXPECT_EQ(view->GetText(kStatusEdit), "en IDC_CONNECT_FAIL_STATUS1");
    // On disconnect the serial and version fields are overwritten with a single space, not
    // emptied.
    EXPECT_EQ(view->GetText(kSerialEdit), " ");
    EXPECT_EQ(view->GetText(kVersionEdit), " ");
    for (ControlId id : {kStatusEdit, kSerialEdit, kVersionEdit, kSetTime, kGet, kCounts, kParaSet})
        EXPECT_FALSE(view->IsEnabled(id)) << id;
    EXPECT_EQ(view->ListRowCount(kInverterList), 1);  // rows stay
    // Other timer ids are ignored.
    session->SetConnectionState(kConnected);
    // With an unknown timer id nothing is redrawn, so kGet stays disabled even though the session
    // is connected again.
    window->OnTimer(7);
    EXPECT_FALSE(view->IsEnabled(kGet));
}

// While nothing answers the panel says where it connects and counts the
// attempts; between the panel's ticks the watch redraws it on a change only.
TEST_F(MainWindowTest, PanelShowsEachRetryAndTheAddressWithItsPort) {
    Open();
    session->SetIpAddress("127.0.0.1");
    // Nothing listens on this port, so the scan thread keeps retrying and counting its attempts.
    session->SetPort(1);  // nothing listens there
    session->StartScanThread();
    auto attemptShown = [&] {
        const std::string text = view->GetText(kStatusEdit);
        const std::string head = "en to 127.0.0.1 attempt ";
        // rfind(head, 0) == 0 is a prefix test. The number after the prefix is returned, and 0
        // when the status shows something else.
        return text.rfind(head, 0) == 0 ? std::stoi(text.substr(head.size())) : 0;
    };
    ASSERT_TRUE(test::WaitUntil([&] { return session->ConnectAttempt() >= 2; }));
    window->OnTimer(kConnectionWatchTimer);
    const int first = attemptShown();
    EXPECT_GE(first, 2);
    EXPECT_EQ(view->GetText(kAddressText), "127.0.0.1:1");
    // The watch is called on every poll, so the test sees the next attempt number as soon as the
    // panel shows it.
    ASSERT_TRUE(test::WaitUntil([&] {
        window->OnTimer(kConnectionWatchTimer);
        return attemptShown() > first;
    }));
    // Retries are stopped here so the attempt count holds still for the redraw checks below.
    session->Shutdown();

    // No change, no redraw; a new target is shown at the next look.
    view->SetText(kStatusEdit, "unchanged");
    window->OnTimer(kConnectionWatchTimer);
    EXPECT_EQ(view->GetText(kStatusEdit), "unchanged");
    session->SetIpAddress("127.0.0.5");
    window->OnTimer(kConnectionWatchTimer);
    EXPECT_EQ(view->GetText(kAddressText), "127.0.0.5:1");
    EXPECT_EQ(view->GetText(kStatusEdit).rfind("en to 127.0.0.5 attempt ", 0), 0u);
    // Connected: the status says so at the next look, not three seconds later.
    session->SetConnectionState(kConnected);
    window->OnTimer(kConnectionWatchTimer);
    EXPECT_EQ(view->GetText(kStatusEdit), "en IDC_CONNECT_SUCCESS_STATUS1");
    EXPECT_TRUE(view->IsEnabled(kGet));
}

TEST(ConnectingTextTest, PlaceholdersAreFilledOnceAndNothingElseIsRead) {
    // Positional %1 and %2 are each replaced once, in whatever order the template puts them.
    EXPECT_EQ(ConnectingText("Connecting to %1 … attempt %2", "10.0.0.1", 3), "Connecting to 10.0.0.1 … attempt 3");
    EXPECT_EQ(ConnectingText("第%2次 %1", "a", 12), "第12次 a");
    // A format directive in a language file is text, not an instruction.
    EXPECT_EQ(ConnectingText("%s %d %n %1", "x", 1), "%s %d %n x");
}

TEST(VersionDisplayTextTest, LastTwoCharactersAfterV1) {
    struct Case {
        const char* firmware;
        const char* shown;
    };
    const Case cases[] = {
        {"HVFW-1.02.12", "V1.12"}, {"7", "V1.7"}, {"", ""}, {"V1.00.20", "V1.20"}, {"ab", "V1.ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionDisplayText(c.firmware), c.shown) << c.firmware;
}

TEST(MergeInverterReportsTest, OneRowPerSerialNumber) {
    using L = std::vector<InverterEntry>;
    struct Case {
        const char* name;
        L reports, merged;
    };
    // Rows are keyed by exact serial. A later report with status 1 removes the earlier row and is
    // appended at its own place, while any other later status is dropped. For example A0,B1,A1
    // becomes B1,A1.
    const Case cases[] = {
        {"distinct inverters keep their order", {{"A", 1}, {"B", 0}, {"C", 1}}, {{"A", 1}, {"B", 0}, {"C", 1}}},
        {"offline then online: online, moved after the others", {{"A", 0}, {"B", 1}, {"A", 1}}, {{"B", 1}, {"A", 1}}},
        {"online then offline: online, first place", {{"A", 1}, {"B", 0}, {"A", 0}}, {{"A", 1}, {"B", 0}}},
        {"a later status other than 1 never replaces", {{"A", 0}, {"A", 3}}, {{"A", 0}}},
        {"status 3 counts as online but does not win", {{"A", 3}, {"A", 0}}, {{"A", 3}}},
        {"three reports, last online wins", {{"A", 0}, {"A", 0}, {"B", 0}, {"A", 1}}, {{"B", 0}, {"A", 1}}},
        {"comparison is exact", {{"A", 1}, {"a", 1}, {"A ", 0}}, {{"A", 1}, {"a", 1}, {"A ", 0}}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(MergeInverterReports(c.reports), c.merged) << c.name;
}

TEST_F(MainWindowTest, GetListsTheLoggersInvertersMergedWithCounts) {
    // Merging these four reports gives three rows: ...002 online, ...001 online (its later report)
    // and ...003 offline.
    logger.SetInverters(
        {{"HVI0000000000001", 0}, {"HVI0000000000002", 1}, {"HVI0000000000001", 1}, {"HVI0000000000003", 0}});
    Open();
    Connect();
    window->OnTimer(kPanelTimer);
    ASSERT_TRUE(view->Click(kGet));
    ASSERT_EQ(view->ListRowCount(kInverterList), 3);
    // The later online report of ...001 replaced the offline one and moved behind ...002.
    EXPECT_EQ(view->Row(kInverterList, 0), (std::vector<std::string>{"01", "HVI0000000000002", "en IDC_ONLINE"}));
    EXPECT_EQ(view->Row(kInverterList, 1), (std::vector<std::string>{"02", "HVI0000000000001", "en IDC_ONLINE"}));
    EXPECT_EQ(view->Row(kInverterList, 2), (std::vector<std::string>{"03", "HVI0000000000003", "en IDC_OFFLINE"}));
    // The counts read 2/1 for two online and one offline, matching the merged rows.
    EXPECT_EQ(view->GetText(kCounts), "2/1");
    EXPECT_EQ(EventTexts().back(), "Get Inverter Status List Successfully!");
    EXPECT_EQ(app.chineseEvents().back().text, "成功获取逆变器列表信息!");

    // A language switch rebuilds the rows from the session's raw entries.
    window->SwitchLanguageByFlag("Chinese");
    ASSERT_EQ(view->ListRowCount(kInverterList), 4);
    EXPECT_EQ(view->Row(kInverterList, 2), (std::vector<std::string>{"03", "HVI0000000000001", "zh IDC_ONLINE"}));
    EXPECT_EQ(view->Row(kInverterList, 0), (std::vector<std::string>{"01", "HVI0000000000001", "zh IDC_OFFLINE"}));
    EXPECT_EQ(view->GetText(kCounts), "2/1");
}

TEST_F(MainWindowTest, GetWithNoInvertersReportsZeroAndKeepsWidths) {
    logger.SetInverters({});
    Open();
    Connect();
    // A width set before the refresh must survive it, so refreshing the list does not reset its
    // columns.
    view->SetListColumnWidth(kInverterList, 0, 60);
    window->RefreshInverterStatusList();
    EXPECT_EQ(view->ListRowCount(kInverterList), 0);
    EXPECT_EQ(view->GetText(kCounts), "0/0");
    EXPECT_EQ(view->ListColumnWidth(kInverterList, 0), 60);
    EXPECT_EQ(EventTexts().back(), "Get Successfully!The number of inverter is zero!");
    EXPECT_EQ(app.chineseEvents().back().text, "获取成功!逆变器数量为零!");
}

TEST_F(MainWindowTest, AFailedGetKeepsTheRowsAndCounts) {
    Open();
    Connect();
    window->RefreshInverterStatusList();
    ASSERT_EQ(view->ListRowCount(kInverterList), 3);
    const std::string counts = view->GetText(kCounts);
    // Refusing function 16 makes the next Get fail. The rows and counts from the earlier Get must
    // stay as they were.
    logger.InjectFault(16, sim::Fault::Refuse());
    window->RefreshInverterStatusList();
    EXPECT_EQ(view->ListRowCount(kInverterList), 3);
    EXPECT_EQ(view->GetText(kCounts), counts);
    EXPECT_EQ(EventTexts().back(), "Get Inverter Status List unsuccessfully!");
    EXPECT_EQ(app.chineseEvents().back().text, "获取逆变器列表失败!");
}

TEST_F(MainWindowTest, SetTimeSendsOnlyAConfirmedTime) {
    Open();
    Connect();
    window->OnTimer(kPanelTimer);  // enables Set Time
    // The last field, 4, is the day of week. It is stored separately and sent between month and
    // day.
    const DateTime chosen{2024, 2, 29, 23, 59, 58, 4};
    auto clockRequests = [&] {
        std::vector<Bytes> payloads;
        for (const auto& r : logger.Requests())
            if (r.function == 5) payloads.push_back(r.payload);
        return payloads;
    };
    // First the user answers No in the confirmation, then cancels the picker.
    modals.Answer(TarnSyncTimeDlg::kTemplateId, [&](FakePageView& v) {
        v.SetDateTime(TarnSyncTimeDlg::kPicker, chosen);
        v.Click(TarnSyncTimeDlg::kOkButton);
        EXPECT_FALSE(v.EndResult().has_value());  // the picker stays open
        v.Click(TarnSyncTimeDlg::kCancelButton);
    });
    modals.AnswerWith(CTimeConfirm::kTemplateId, kIdCancel);
    const size_t events = app.englishEvents().size();
    logger.ClearRequests();
    ASSERT_TRUE(view->Click(kSetTime));
    EXPECT_EQ(app.englishEvents().size(), events);
    EXPECT_TRUE(clockRequests().empty());
    // A year of 0 shows that no clock value was ever stored.
    EXPECT_EQ(session->ClockToSet().year, 0);

    // Now Yes: the time is stored and sent.
    modals.Answer(TarnSyncTimeDlg::kTemplateId, [&](FakePageView& v) {
        v.SetDateTime(TarnSyncTimeDlg::kPicker, chosen);
        v.Click(TarnSyncTimeDlg::kOkButton);
    });
    modals.AnswerWith(CTimeConfirm::kTemplateId, kIdOk);
    ASSERT_TRUE(view->Click(kSetTime));
    const ClockValue stored = session->ClockToSet();
    EXPECT_EQ(stored.year, 2024);
    EXPECT_EQ(stored.month, 2);
    EXPECT_EQ(stored.day, 29);
    EXPECT_EQ(stored.dayOfWeek, 4);
    EXPECT_EQ(stored.hour, 23);
    EXPECT_EQ(stored.minute, 59);
    EXPECT_EQ(stored.second, 58);
    // 2024-02-29 23:59:58 with day of week 4 goes out as year minus 2000, month, day of week, day,
    // hour, minute, second: 24, 2, 4, 29, 23, 59, 58.
    EXPECT_EQ(clockRequests(), (std::vector<Bytes>{{24, 2, 4, 29, 23, 59, 58}}));
    EXPECT_EQ(EventTexts().back(), "Set Time Successfully!");
    EXPECT_EQ(app.chineseEvents().back().text, "设置时间成功!");
    // An empty Unanswered means every scripted modal was actually shown.
    EXPECT_TRUE(modals.Unanswered().empty());
}

TEST_F(MainWindowTest, AFailedSetTimeLogsTheFailurePair) {
    Open();
    Connect();
    logger.InjectFault(5, sim::Fault::Refuse());
    modals.Answer(TarnSyncTimeDlg::kTemplateId, [](FakePageView& v) { v.Click(TarnSyncTimeDlg::kOkButton); });
    modals.AnswerWith(CTimeConfirm::kTemplateId, kIdOk);
    // SetTime is called directly, without the panel tick that enables the button.
    window->SetTime();
    EXPECT_EQ(EventTexts().back(), "Set Time unsuccessfully!");
    EXPECT_EQ(app.chineseEvents().back().text, "设置时间失败!");
}

TEST_F(MainWindowTest, ClearLogEmptiesTheListAndBothLogs) {
    Open();
    app.LogEvent("one", "一");
    window->RefreshEventList();
    ASSERT_EQ(view->ListRowCount(kEventList), 2);
    // Clear empties the list and both event logs at once.
    view->Click(kClearLog);
    EXPECT_EQ(view->ListRowCount(kEventList), 0);
    EXPECT_TRUE(app.englishEvents().empty());
    EXPECT_TRUE(app.chineseEvents().empty());
    app.LogEvent("two", "二");
    // RefreshEventList on the context reaches the window's redraw, so the list shows only events
    // logged after the clear.
    app.RefreshEventList();  // the window installed its redraw in the context
    EXPECT_EQ(EventTexts(), std::vector<std::string>{"two"});
}

// Message 1229 puts the environment variant the mode box chose behind the
// environment button; the inverter address page keeps its own button.
TEST_F(MainWindowTest, EnvironmentModeMessageChoosesTheVariantBehindTheEnvironmentButton) {
    Open();
    Page* perSensor = window->PageByTemplate(231);
    Page* oneAddress = window->PageByTemplate(221);
    Page* addresses = window->PageByTemplate(300);
    ASSERT_EQ(window->PageAt(3), perSensor);

    // From another page: the button's page changes, the screen does not.
    EXPECT_EQ(context.windows.TellMainWindow(EnvironmentVariant::OneAddress), 0);
    EXPECT_EQ(window->PageAt(3), oneAddress);
    EXPECT_EQ(window->CurrentPage(), 0);
    EXPECT_TRUE(window->PageAt(0)->View().IsWindowVisible());
    EXPECT_EQ(VisiblePages(), 1);
    // Button 1194 opens whatever page sits at index 3, so after the swap the one-address variant
    // appears.
    view->Click(1194);
    EXPECT_TRUE(oneAddress->View().IsWindowVisible());
    EXPECT_FALSE(perSensor->View().IsWindowVisible());

    // On the environment page: the other variant at once, in the same place.
    EXPECT_EQ(context.windows.TellMainWindow(EnvironmentVariant::PerSensor), 0);
    EXPECT_EQ(window->PageAt(3), perSensor);
    EXPECT_TRUE(perSensor->View().IsWindowVisible());
    EXPECT_FALSE(oneAddress->View().IsWindowVisible());
    EXPECT_FALSE(addresses->View().IsWindowVisible());
    EXPECT_EQ(window->CurrentPage(), 3);
    EXPECT_EQ(VisiblePages(), 1);
    context.windows.TellMainWindow(EnvironmentVariant::PerSensor);            // already there
    // Variant 7 matches neither variant, so the message changes nothing.
    context.windows.Send(PageSlot::MainWindow, kMsgEnvironmentToMain, 7, 0);  // no such variant
    EXPECT_EQ(window->PageAt(3), perSensor);
    EXPECT_EQ(VisiblePages(), 1);

    // The address page is where it always was.
    view->Click(1197);
    EXPECT_EQ(window->PageAt(5), addresses);
    EXPECT_TRUE(addresses->View().IsWindowVisible());
    EXPECT_EQ(VisiblePages(), 1);
}

// Both windows paint the one description: every page of the table has a
// glyph of its own inside its square (the monitor drew Modbus's arrows in one).
TEST(NavigationGlyphs, EachPageHasItsOwnInsideItsSquare) {
    std::set<std::string> seen;
    const auto pages = NavigationPages();
    for (size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE(pages[k]->name);
        // Each glyph is looked up by its position in the navigation table.
        const auto glyph = nav::NavigationGlyph(static_cast<int>(k));
        ASSERT_FALSE(glyph.empty());
        std::string key;
        for (const nav::GlyphStroke& stroke : glyph) {
            ASSERT_FALSE(stroke.points.empty());
            key += std::to_string(static_cast<int>(stroke.kind)) + ":";
            for (nav::GlyphPoint p : stroke.points) {
                // Widening each point by the stroke radius must stay inside the unit square on
                // both axes.
                EXPECT_GE(p.x - stroke.radius, 0.0);
                EXPECT_LE(p.x + stroke.radius, 1.0);
                EXPECT_GE(p.y - stroke.radius, 0.0);
                EXPECT_LE(p.y + stroke.radius, 1.0);
                // The key joins stroke kinds and point coordinates, so two pages with identical
                // strokes give the same key and fail the insert below.
                key += std::to_string(p.x) + "," + std::to_string(p.y) + ";";
            }
        }
        EXPECT_TRUE(seen.insert(key).second) << "the same glyph as another page";
    }
}

}  // namespace
}  // namespace kelvora
