#pragma once
// The set-up every page test shares: a language file in a program
// directory, the shell (AppContext), a session aimed at an in-process
// simulator, the page context with fakes for the main window, modal dialogs
// and the UI dispatcher, and the page under test on a fake view, registered
// in the window table at its catalogue slot.
//
//     class PowerPage : public test::PageFixture<CPowerSetting> {
//         void SetUp() override {
//             WriteLanguage({"MSG_ACTIVE_POWER"});
//             ASSERT_TRUE(link.Connect());
//             OpenPage();
//         }
//     };
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "pages/main/PageCatalogue.h"
#include "support/FakePageView.h"
#include "support/event_texts.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora::test {

// Another page as the page under test reaches it: records what it is sent.
struct PageStub : PageWindow {
    long OnPageMessage(int message, uintptr_t wParam, intptr_t lParam) override {
        received.push_back({message, static_cast<int>(wParam), static_cast<int>(lParam)});
        return 0;
    }
    std::vector<std::vector<int>> received;
};

// The main window as pages reach it: counts redraws, clears like the real one.
struct CountingMainWindow : MainWindowLink {
    explicit CountingMainWindow(AppContext& a) : app(a) {}
    void RefreshEventList() override { ++refreshes; }
    void ClearEventLog() override {
        ++clears;
        app.ClearEvents();
    }
    void RefreshInverterStatusList() override { ++statusRefreshes; }
    AppContext& app;
    int refreshes = 0, clears = 0, statusRefreshes = 0;
};

// One row of a "type, press, refused or sent" table: the texts typed into
// edit boxes, the button pressed, and either the message box that refuses
// (nothing is sent) or the payload of the one request of `function` sent
// (no message box).
struct TypedCase {
    std::vector<std::pair<ControlId, std::string>> typed;
    ControlId press;
    std::string refusal;  // the message box text; empty when the request goes out
    uint8_t function;
    Bytes payload;
};

template <class P>
class PageFixture : public ::testing::Test {
public:
    explicit PageFixture(int version = 0) : link(version, &dispatcher) {
        context.app = &app;
        context.session = link.session.get();
        context.mainWindow = &mainWindow;
        context.modals = &modals;
        context.dispatcher = &dispatcher;
    }
    void TearDown() override {
        if (view) {
            EXPECT_TRUE(view->UnknownIds().empty());
        }
    }

    // Writes Language/English.ini and selects it: each key's text is
    // "text of <key>", so a message box shows which key it looked up;
    // `lines` are added as they stand ("KEY=text\n").
    void WriteLanguage(std::initializer_list<const char*> keys, const std::string& lines = "") {
        std::string strings = "[Setting]\nLanguage=English\n[String]\n";
        for (const char* key : keys) strings += std::string(key) + "=text of " + key + "\n";
        strings += lines;
        std::filesystem::create_directory((program.path() + "/Language"));
        WriteFile(program.File("Language/English.ini"), strings);
        app.SetProgramDirectory(program.path());
        app.SelectLanguage("English");
    }

    // Creates the page on a fake view, registers it at its catalogue slot
    // (as the main window does) and runs OnInitDialog.
    void OpenPage() {
        page = std::make_unique<P>(context);
        view = std::make_unique<FakePageView>(*page);
        if (const PageEntry* entry = FindCatalogueEntry(page->TemplateId()); entry && entry->slot) {
            context.windows.Register(*entry->slot, page.get());
        }
        page->OnInitDialog();
    }

    TarnDataLog& S() { return *link.session; }
    std::vector<sim::SimRequest> Sent(uint8_t function) { return link.RequestsOf(function); }
    // Functions received since the last ClearRequests, without the keep-alive.
    std::vector<uint8_t> SentFunctions() {
        auto f = link.sim.RequestedFunctions();
        std::erase(f, uint8_t{0x09});
        return f;
    }
    std::vector<std::string> MessageTexts() const { return MessageBoxTexts(*view); }
    std::vector<std::string> English() const { return EnglishEventTexts(app); }
    std::vector<std::string> Chinese() const { return ChineseEventTexts(app); }
    void Press(ControlId id) { ASSERT_TRUE(view->Click(id)) << id; }
    // The logger refuses the function's next requests.
    void Refuse(uint8_t function) {
        sim::Fault f;
        f.kind = sim::FaultKind::kRefuse;
        link.sim.InjectFault(function, f);
    }

    // Runs the rows of a "type, press, refused or sent" table.
    void ExpectTyped(std::span<const TypedCase> cases) {
        for (const TypedCase& c : cases) {
            std::string trace;
            for (const auto& [id, text] : c.typed) trace += std::to_string(id) + "=\"" + text + "\" ";
            SCOPED_TRACE(trace);
            link.sim.ClearRequests();
            const size_t boxes = view->MessageBoxes().size();
            for (const auto& [id, text] : c.typed) view->Type(id, text);
            Press(c.press);
            if (!c.refusal.empty()) {
                EXPECT_TRUE(Sent(c.function).empty());
                ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
                EXPECT_EQ(view->MessageBoxes().back().text, c.refusal);
                EXPECT_EQ(view->MessageBoxes().back().caption, kApplicationTitle);
            } else {
                // No message but the question a write that acts at once asks (answered Yes).
                for (size_t i = boxes; i < view->MessageBoxes().size(); ++i)
                    EXPECT_EQ(view->MessageBoxes()[i].buttons, MessageButtons::YesNoDefaultNo)
                        << view->MessageBoxes()[i].text;
                EXPECT_LE(view->MessageBoxes().size(), boxes + 1);
                ASSERT_EQ(Sent(c.function).size(), 1u);
                EXPECT_EQ(Sent(c.function)[0].payload, c.payload);
            }
        }
    }

    FakeDispatcher dispatcher;
    TempDir program;
    AppContext app;
    SimSession link;
    CountingMainWindow mainWindow{app};
    FakeModalRunner modals;
    PageContext context;
    std::unique_ptr<P> page;
    std::unique_ptr<FakePageView> view;
};

}  // namespace kelvora::test
