/*
 * Exercises the page contract against fakes. A sample page binds an edit, a three-state box and a
 * combo, plus a click, a change notification, a message handler and a timer. The tests move values
 * between members and a FakePageView, end dialogs, and route messages through the window table,
 * which forgets destroyed pages. They also host a page on another page's tab, relabel keyed
 * controls from language files and check every catalogue row. FakeModalRunner and FakeDispatcher
 * are checked for scripted answers and pumped work.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/contract/Page.h"
#include "pages/main/PageCatalogue.h"
#include "support/FakePageView.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using test::FakeDispatcher;
using test::FakeModalRunner;
using test::FakePageView;

// A page with one of each binding, a handler, a timer and a message.
class SamplePage : public Page {
public:
    // Template 700 is the id FakeModalRunner uses to pick this page's script and record its runs.
    explicit SamplePage(PageContext& c) : Page(c, 700) {
        BindText(10, &name);
        BindCheck(11, &enabled);
        BindComboSelection(12, &mode);
        OnClick(20, [this] { ++applied; });
        // Fires only on the edit's change notification, and one Type call counts once.
        On(10, Notify::Changed, [this] { ++edits; });
        OnMessage(kMsgLanToPower, [this](uintptr_t w, intptr_t l) {
            lastMessage = {static_cast<int>(w), static_cast<int>(l)};
            // 7 comes back as the result of TellPower, showing the call went through this handler.
            return 7L;
        });
    }
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = 700;
        l.caption = "Sample";
        // The title label's text comes from the layout, which FakePageView reads. The combo gets
        // three items.
        l.Group(GroupBox(30), TitleLabel(31, "Title"))
            .Row({Label(9, "Name"), Edit(10)})
            .Row({ThreeStateCheck(11, "Enabled"), Combo(12, {"a", "b", "c"})});  // a box that can be indeterminate
        // OK and Cancel end a dialog, and OK reads the controls into the members first.
        l.buttonRow = {Button(20, "Apply"), Button(kIdOk, "OK"), Button(kIdCancel, "Cancel")};
        return l;
    }
    // Timer 4 at 1000 is what the timer test expects the view to record.
    void OnInitDialog() override { View().SetTimer(4, 1000); }
    void OnTimer(int id) override { ticks.push_back(id); }

    std::string name;
    // Counters let tests see which handlers ran and how often.
    int enabled = 0, mode = -1, applied = 0, edits = 0;
    std::pair<int, int> lastMessage{-1, -1};
    std::vector<int> ticks;
};

// Each test gets a fresh context and a page that starts without a view.
struct ContractTest : ::testing::Test {
    PageContext context;
    SamplePage page{context};
};

TEST_F(ContractTest, UpdateDataMovesEveryBindingBothWays) {
    FakePageView view(page);
    page.name = "inverter 7";
    // kIndeterminate survives the round-trip because control 11 is a three-state box.
    page.enabled = kIndeterminate;
    page.mode = 2;
    // false pushes members into controls, and true, below, pulls them back.
    ASSERT_TRUE(page.UpdateData(false));
    EXPECT_EQ(view.GetText(10), "inverter 7");
    EXPECT_EQ(view.GetCheck(11), kIndeterminate);
    EXPECT_EQ(view.ComboSelection(12), 2);

    view.SetText(10, "meter");
    view.SetCheck(11, kUnchecked);
    view.SetComboSelection(12, 0);
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(page.name, "meter");
    EXPECT_EQ(page.enabled, kUnchecked);
    EXPECT_EQ(page.mode, 0);
    // Every bound id exists in the layout, so the fake recorded no unknown id.
    EXPECT_TRUE(view.UnknownIds().empty());
}

TEST_F(ContractTest, WithoutAViewNothingMovesAndNothingBreaks) {
    page.name = "kept";
    // Without a view UpdateData reports false and the member keeps its value.
    EXPECT_FALSE(page.UpdateData(true));
    EXPECT_EQ(page.name, "kept");
    page.View().SetText(10, "ignored");  // the null view swallows it
    EXPECT_EQ(page.View().GetText(10), "");
}

TEST_F(ContractTest, NotificationsReachTheirHandlersOnly) {
    FakePageView view(page);
    view.Type(10, "x");
    EXPECT_TRUE(view.Click(20));
    // Control 11 has no click handler, yet the click succeeds and toggles the box from unchecked.
    EXPECT_TRUE(view.Click(11));  // no handler: only the box toggles
    EXPECT_EQ(page.edits, 1);
    EXPECT_EQ(page.applied, 1);
    EXPECT_EQ(view.GetCheck(11), kChecked);
    view.Enable(20, false);
    // A disabled button refuses the click, so its handler does not run.
    EXPECT_FALSE(view.Click(20));
    EXPECT_EQ(page.applied, 1);
}

TEST_F(ContractTest, ButtonsOneAndTwoAndEscapeEndADialog) {
    struct Case {
        std::function<void(FakePageView&)> act;
        int result;
    };
    const Case cases[] = {
        {[](FakePageView& v) { v.Click(kIdOk); }, kIdOk},
        {[](FakePageView& v) { v.Click(kIdCancel); }, kIdCancel},
        {[](FakePageView& v) { EXPECT_TRUE(v.PressEscape()); }, kIdCancel},
    };
    // A fresh view per case types text and then ends the dialog one of three ways. Escape answers
    // like Cancel.
    for (const auto& c : cases) {
        FakePageView view(page);
        view.SetText(10, "typed");
        c.act(view);
        EXPECT_EQ(view.EndResult(), c.result);
    }
    // OK read the controls into the members before ending.
    EXPECT_EQ(page.name, "typed");
}

TEST_F(ContractTest, MessagesTravelSynchronouslyThroughTheWindowTable) {
    PageWindows& windows = context.windows;
    windows.Register(PageSlot::Power, &page);
    // TellPower delivers kMsgLanToPower to the page in the Power slot and returns its handler's
    // result. lastMessage holds the two parameters as the handler received them.
    EXPECT_EQ(windows.TellPower(LanToPower::EnableSwitch, true), 7);
    EXPECT_EQ(page.lastMessage, std::make_pair(3, 1));
    EXPECT_EQ(windows.TellPower(LanToPower::SetSwitch, false), 7);
    EXPECT_EQ(page.lastMessage, std::make_pair(0, 0));
    // A message nobody handles answers 0, and so does a slot nobody holds.
    windows.Register(PageSlot::Environment, &page);
    EXPECT_EQ(windows.TellEnvironment(true), 0);
    EXPECT_EQ(windows.Send(PageSlot::Protocol, kMsgLanToPower, 1, 0), 0);
}

TEST_F(ContractTest, ADestroyedPageLeavesTheWindowTable) {
    // A second page holds two slots. Destroying it must clear both while the other page's slot
    // stays.
    auto other = std::make_unique<SamplePage>(context);
    context.windows.Register(PageSlot::Lan, other.get());
    context.windows.Register(PageSlot::Power, other.get());
    context.windows.Register(PageSlot::Protocol, &page);
    other.reset();
    EXPECT_EQ(context.windows.Find(PageSlot::Lan), nullptr);
    EXPECT_EQ(context.windows.Find(PageSlot::Power), nullptr);
    EXPECT_EQ(context.windows.Find(PageSlot::Protocol), &page);
    // With the Lan slot emptied, telling it answers 0.
    EXPECT_EQ(context.windows.TellLan(PowerToLan::SwitchingOn), 0);
}

TEST_F(ContractTest, TimersAreDeclaredAndTicksReachThePage) {
    FakePageView view(page);
    page.OnInitDialog();
    // Timers() maps each live timer id to its interval.
    EXPECT_EQ(view.Timers(), (std::map<int, unsigned>{{4, 1000}}));
    page.OnTimer(4);
    EXPECT_EQ(page.ticks, std::vector<int>{4});
    view.KillTimer(4);
    EXPECT_TRUE(view.Timers().empty());
}

TEST_F(ContractTest, FakeViewRecordsControlsTheLayoutLacks) {
    FakePageView view(page);
    // Id 999 is not in the layout. The fake accepts the call and records the id rather than
    // failing.
    view.SetText(999, "nowhere");
    EXPECT_EQ(view.UnknownIds(), std::set<ControlId>{999});
    EXPECT_EQ(view.GetText(31), "Title");
    EXPECT_EQ(view.ComboCount(12), 3);
}

TEST_F(ContractTest, ModalRunnerAnswersFromItsScript) {
    FakeModalRunner runner;
    runner.Answer(700, [](FakePageView& v) {
        v.Type(10, "from script");
        v.Click(kIdOk);
    });
    // RunModal gives the page a view, runs the script bound to template 700 and returns the button
    // that ended it.
    EXPECT_EQ(runner.RunModal(page), kIdOk);
    EXPECT_EQ(page.name, "from script");
    EXPECT_FALSE(page.HasView());  // the view is gone with the dialog
    // No answer left: the dialog is recorded and ends with Cancel.
    EXPECT_EQ(runner.RunModal(page), kIdCancel);
    EXPECT_EQ(runner.Unanswered(), std::vector<int>{700});
    // Shown lists every run in order, answered or not.
    EXPECT_EQ(runner.Shown(), (std::vector<int>{700, 700}));
}

TEST(FakeDispatcherTest, PostedWorkRunsOnlyWhenPumped) {
    FakeDispatcher dispatcher;
    int ran = 0;
    // Posting from another thread only queues. The nested post is queued when the first item runs.
    std::thread worker([&] {
        dispatcher.Post([&] {
            ++ran;
            dispatcher.Post([&] { ran += 10; });
        });
    });
    worker.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(dispatcher.Pending(), 1u);
    // Pump also runs work posted while pumping, so it returns 2 and ran reaches 1 + 10 = 11.
    EXPECT_EQ(dispatcher.Pump(), 2);
    EXPECT_EQ(ran, 11);
}

// A page that hosts other pages on its tabs, as the Modbus register pages are hosted.
class TabHostPage : public Page {
public:
    // Container id under which child pages are hosted.
    static constexpr ControlId kTabs = 40;
    explicit TabHostPage(PageContext& c) : Page(c, 710) {}
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = 710;
        l.Group(GroupBox(41)).Row({TabControl(kTabs)});
        return l;
    }
};

TEST(PageHostTest, APageHostedOnATabIsOnScreenOnlyWithItsHostAndTab) {
    PageContext context;
    test::FakePageHost host;
    context.host = &host;
    TabHostPage tabs(context);
    SamplePage child(context);
    host.CreatePageView(tabs);
    // Hosts the child on the tab host's kTabs container. The returned view is cast to the fake.
    FakePageView* childView = static_cast<FakePageView*>(host.CreatePageView(child, &tabs, TabHostPage::kTabs));
    FakePageView* tabsView = host.ViewOf(tabs);
    ASSERT_NE(tabsView, nullptr);
    EXPECT_EQ(childView->Host(), tabsView);
    EXPECT_EQ(childView->Container(), TabHostPage::kTabs);

    // A hosted page is on screen only when its host page, its container and the page itself are
    // all shown.
    child.ShowWindow(true);
    EXPECT_FALSE(childView->OnScreen());  // the host page is still hidden
    tabs.ShowWindow(true);
    EXPECT_TRUE(childView->OnScreen());
    tabsView->Show(TabHostPage::kTabs, false);
    EXPECT_FALSE(childView->OnScreen());
    tabsView->Show(TabHostPage::kTabs, true);
    // The tab is visible again, but the child itself is hidden.
    child.ShowWindow(false);
    EXPECT_FALSE(childView->OnScreen());
    EXPECT_TRUE(tabsView->UnknownIds().empty());

    // A container the host's layout lacks shows as an unknown id of the host.
    SamplePage lost(context);
    // Container 99 is absent from the host's layout, so the id is recorded against the host's
    // view.
    host.CreatePageView(lost, &tabs, 99);
    EXPECT_EQ(tabsView->UnknownIds(), std::set<ControlId>{99});
}

// A page whose layout carries language keys beside some of its ids: a frame,
// a title, a label twice over (two ids, one key) and a button, but neither
// the edit nor the fixed label.
class KeyedPage : public Page {
public:
    explicit KeyedPage(PageContext& c) : Page(c, 701) {}
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = 701;
        l.Group(GroupBox(30, "Frame").Key("K_FRAME"), TitleLabel(31, "Title").Key("K_TITLE"))
            .Row({Label(9, "Name").Key("K_NAME"), Edit(10), Label(13, "kW")})
            .Row({Label(14, "Name").Key("K_NAME")});
        l.buttonRow = {Button(20, "Apply").Key("K_APPLY")};
        return l;
    }
    // Relabels from the current language and leaves unkeyed controls alone.
    void ApplyLanguage() override { RelabelControls(); }
};

TEST(RelabelControlsTest, KeyedControlsTakeTheTextsOfTheChosenLanguageAndTheOthersKeepTheirs) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Language");
    test::WriteFile(dir.path() + "/Language/English.ini",
                    "[Setting]\nLanguage=English\n[String]\nK_FRAME=Frame en\nK_TITLE=Title en\nK_NAME=Name en\n"
                    "K_APPLY=Apply en\n");
    test::WriteFile(dir.path() + "/Language/Chinese.ini",
                    "[Setting]\nLanguage=Chinese\n[String]\nK_FRAME=框\nK_TITLE=标题\nK_NAME=名称\nK_APPLY=应用\n");
    AppContext app;
    app.SetProgramDirectory(dir.path());
    // Only the app pointer is set, because relabelling needs the language files under its program
    // directory.
    PageContext context{&app, nullptr, nullptr, nullptr, nullptr, nullptr};
    KeyedPage page(context);
    FakePageView view(page);
    // Text typed into the unkeyed edit must survive relabelling.
    view.SetText(10, "typed");

    struct Case {
        const char* language;
        std::map<ControlId, std::string> texts;
    };
    const Case cases[] = {
        {"English", {{30, "Frame en"}, {31, "Title en"}, {9, "Name en"}, {14, "Name en"}, {20, "Apply en"}}},
        {"Chinese", {{30, "框"}, {31, "标题"}, {9, "名称"}, {14, "名称"}, {20, "应用"}}},
    };
    for (const Case& c : cases) {
        app.SelectLanguage(c.language);
        page.ApplyLanguage();
        // Ids 9 and 14 share K_NAME and take the same text.
        for (const auto& [id, text] : c.texts) EXPECT_EQ(view.GetText(id), text) << c.language << " " << id;
        EXPECT_EQ(view.GetText(10), "typed") << c.language;
        EXPECT_EQ(view.GetText(13), "kW") << c.language;
    }
    EXPECT_TRUE(view.UnknownIds().empty());
}

TEST(PageCatalogueTest, EveryRowMakesThePageOfItsTemplate) {
    std::set<int> seen;
    std::set<ControlId> buttons;
    for (const PageEntry& entry : PageCatalogue()) {
        // Template ids must be unique across the catalogue, and navigation buttons unique where
        // one is set.
        EXPECT_TRUE(seen.insert(entry.templateId).second) << entry.templateId;
        if (entry.navigationButton) {
            EXPECT_TRUE(buttons.insert(entry.navigationButton).second) << entry.templateId;
        }
        PageContext context;
        // Each entry must create a page whose id and layout both match its row.
        auto page = CreateCataloguePage(entry, context);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->TemplateId(), entry.templateId);
        EXPECT_EQ(page->Layout().templateId, entry.templateId);
    }
    // An id with no entry gives null, and one with no navigation slot gives -1.
    EXPECT_EQ(FindCatalogueEntry(-1), nullptr);
    EXPECT_EQ(NavigationIndexOf(221), -1);
    EXPECT_EQ(NavigationIndexOf(231), 3);
}

}  // namespace
}  // namespace kelvora
