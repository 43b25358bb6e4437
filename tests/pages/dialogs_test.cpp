/*
 * Drives the time picker, its confirmation, the about box and the wait dialog through a
 * FakePageView and a FakeModalRunner, against an AppContext whose texts come from an English.ini
 * written into a temporary program directory. Each test builds a PageContext that points at the
 * app, a TarnDataLog session and the modal runner, so dialogs read their labels from the app and
 * leave results in the session. Nested modals are answered ahead of time with modals.Answer, keyed
 * by template id; the callback runs when that dialog is shown, and Shown() records the ids opened,
 * in order. The wait dialog is advanced by calling OnTimer directly, one tick at a time.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/dialogs/CAboutDlg.h"
#include "pages/dialogs/CTimeConfirm.h"
#include "pages/dialogs/CWaitDlg.h"
#include "pages/dialogs/TarnSyncTimeDlg.h"
#include "support/FakePageView.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using test::FakeModalRunner;
using test::FakePageView;

// Shared setup for every dialog test. context is assigned in SetUp, after the language is loaded,
// and holds raw pointers to the members above, so it is usable only while the fixture lives.
struct DialogTest : ::testing::Test {
    test::TempDir dir;
    AppContext app;
    TarnDataLog session;
    FakeModalRunner modals;
    PageContext context;

    void SetUp() override {
        // The language file is placed under Language/ in the directory that is then given as
        // program directory, before English is selected.
        std::filesystem::create_directories(dir.path() + "/Language");
        // Only the keys these dialogs read are written. The wait text holds a literal backslash-n,
        // and the wait test expects it to come back as a real line break.
        test::WriteFile(dir.path() + "/Language/English.ini",
                        "[Setting]\nLanguage=English\n[String]\nIDD150_Title=Set Time\nIDC_SYNC_TIME_OK=OK\n"
                        "IDC_SYNC_TIME_CANCEL=Cancel\nIDC_STATIC_COMFIRM=Is the current time correct?\nIDOK=Yes\n"
                        "IDCANCEL=No\nIDD_TIME_CONFIRM_Title=Confirm\nIDC_STATIC_WAIT=The logger is "
                        "restarting,\\nplease wait...\n");
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        // The last three slots stay null; these dialogs get only the app, the session and the
        // modal runner.
        context = PageContext{&app, &session, &modals, nullptr, nullptr, nullptr};
    }
};

TEST_F(DialogTest, TimePickerIsRelabelledAndStartsNow) {
    TarnSyncTimeDlg picker(context);
    FakePageView view(picker);
    const DateTime before = LocalNow();
    // OnInitDialog runs after the view is attached, because it writes the title and labels through
    // that view.
    picker.OnInitDialog();
    EXPECT_EQ(view.Title(), "Set Time");
    EXPECT_EQ(view.GetText(TarnSyncTimeDlg::kOkButton), "OK");
    EXPECT_EQ(view.GetText(TarnSyncTimeDlg::kCancelButton), "Cancel");
    // The trailing space is part of the format the picker is given.
    EXPECT_EQ(view.Control(TarnSyncTimeDlg::kPicker).dateTimeFormat, "yyyy-MM-dd HH:mm:ss ");
    // Only the year is compared with the time taken before init, so a tick between the two reads
    // matters only across a year boundary.
    EXPECT_EQ(view.GetDateTime(TarnSyncTimeDlg::kPicker).year, before.year);
    EXPECT_TRUE(view.UnknownIds().empty());
}

// The same picker is confirmed twice: No keeps it open with nothing stored, then Yes ends it and
// stores the clock.
TEST_F(DialogTest, TimePickerStoresTheTimeOnlyAfterYes) {
    TarnSyncTimeDlg picker(context);
    FakePageView view(picker);
    picker.OnInitDialog();
    // The seventh field comes back as dayOfWeek. The stored ClockValue orders its fields year,
    // month, dayOfWeek, day, hour, minute, second, so this date becomes 2031, 12, 3, 31, 1, 2, 3.
    view.SetDateTime(TarnSyncTimeDlg::kPicker, DateTime{2031, 12, 31, 1, 2, 3, 3});

    // The answer is registered before the click that opens the confirmation; the callback acts on
    // that dialog's own view.
    modals.Answer(CTimeConfirm::kTemplateId, [](FakePageView& v) {
        EXPECT_EQ(v.Title(), "Confirm");  // not the template's Chinese caption
        EXPECT_EQ(v.GetText(CTimeConfirm::kQuestion), "Is the current time correct?");
        EXPECT_EQ(v.GetText(kIdOk), "Yes");
        EXPECT_EQ(v.GetText(kIdCancel), "No");
        v.Click(kIdCancel);
    });
    view.Click(TarnSyncTimeDlg::kOkButton);
    // An empty EndResult means the picker stayed open after No.
    EXPECT_FALSE(view.EndResult().has_value());
    // A year of 0 shows the session's clock was not set by the refused confirmation.
    EXPECT_EQ(session.ClockToSet().year, 0);

    modals.Answer(CTimeConfirm::kTemplateId, [](FakePageView& v) { v.Click(kIdOk); });
    view.Click(TarnSyncTimeDlg::kOkButton);
    EXPECT_EQ(view.EndResult(), kIdOk);
    const ClockValue c = session.ClockToSet();
    EXPECT_EQ((std::array<int, 7>{c.year, c.month, c.dayOfWeek, c.day, c.hour, c.minute, c.second}),
              (std::array<int, 7>{2031, 12, 3, 31, 1, 2, 3}));
    // Each press of OK opened exactly one confirmation.
    EXPECT_EQ(modals.Shown(), (std::vector<int>{CTimeConfirm::kTemplateId, CTimeConfirm::kTemplateId}));
}

TEST_F(DialogTest, TimePickerCancelEndsWithCancel) {
    TarnSyncTimeDlg picker(context);
    FakePageView view(picker);
    picker.OnInitDialog();
    view.Click(TarnSyncTimeDlg::kCancelButton);
    EXPECT_EQ(view.EndResult(), kIdCancel);
    // Cancel ends the picker without asking for confirmation.
    EXPECT_TRUE(modals.Shown().empty());
}

TEST_F(DialogTest, AboutBoxShowsTheProgramsVersion) {
    CAboutDlg about(context);
    modals.Answer(CAboutDlg::kTemplateId, [](FakePageView& v) {
        EXPECT_EQ(v.GetText(CAboutDlg::kVersionText), std::string("Kelvora V") + kVersion);
        EXPECT_EQ(v.Image(CAboutDlg::kIconId), CAboutDlg::kIcon);
        v.Click(kIdOk);
    });
    // RunModal returns the id of the button that closed the dialog; the runner records the title
    // separately.
    EXPECT_EQ(modals.RunModal(about), kIdOk);
    EXPECT_EQ(modals.LastTitle(), "About Kelvora");
}

// Init is left to each test, so a test can write the wait animation before the view is built and
// OnInitDialog looks for the file.
struct WaitDialogTest : DialogTest {
    CWaitDlg wait{context};
    std::unique_ptr<FakePageView> view;
    void Init() {
        view = std::make_unique<FakePageView>(wait);
        wait.OnInitDialog();
    }
};

TEST_F(WaitDialogTest, WaitsForTheConnectionAndCannotBeEscaped) {
    std::filesystem::create_directories(dir.path() + "/Template");
    test::WriteFile(dir.path() + "/Template/wait.gif", "GIF89a");
    Init();
    // The picture path is the program directory plus Template/wait.gif.
    EXPECT_EQ(view->Control(CWaitDlg::kPicture).picturePath, dir.path() + "/Template/wait.gif");
    EXPECT_TRUE(view->Control(CWaitDlg::kPicture).picturePlaying);
    EXPECT_EQ(view->GetText(CWaitDlg::kText), "The logger is restarting,\nplease wait...");
    // Exactly one timer runs: kTimer, at 1000 ms.
    EXPECT_EQ(view->Timers(), (std::map<int, unsigned>{{CWaitDlg::kTimer, 1000}}));
    EXPECT_FALSE(view->IsShown(CWaitDlg::kWayOut));

    // Thirty ticks while still disconnected do not close the dialog.
    for (int i = 0; i < 30; ++i) wait.OnTimer(CWaitDlg::kTimer);
    // The view takes Escape, but nothing ends.
    EXPECT_TRUE(view->PressEscape());
    EXPECT_FALSE(view->EndResult().has_value());
    session.SetConnectionState(kConnected);
    // The connection is checked on each tick. The first tick after kConnected ends the dialog with
    // OK and stops the animation.
    wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_EQ(view->EndResult(), kIdOk);
    EXPECT_FALSE(view->Control(CWaitDlg::kPicture).picturePlaying);
}

TEST_F(WaitDialogTest, AMissingAnimationLeavesThePictureEmpty) {
    Init();
    // Without wait.gif the picture does not play, but the single timer still starts.
    EXPECT_FALSE(view->Control(CWaitDlg::kPicture).picturePlaying);
    EXPECT_EQ(view->Timers().size(), 1u);
}

TEST_F(WaitDialogTest, OffersAWayOutAfterTwoMinutesWithoutTheLogger) {
    Init();
    // One tick short of the threshold.
    for (int i = 0; i < CWaitDlg::kWayOutAfterTicks - 1; ++i) wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_FALSE(view->IsShown(CWaitDlg::kWayOut));
    view->Show(CWaitDlg::kWayOut, true);  // even a click that slipped through does nothing yet
    view->Click(CWaitDlg::kWayOut);
    EXPECT_FALSE(view->EndResult().has_value());
    view->Show(CWaitDlg::kWayOut, false);

    // The tick that reaches kWayOutAfterTicks shows the way-out button, labelled Close.
    wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_TRUE(view->IsShown(CWaitDlg::kWayOut));
    EXPECT_EQ(view->GetText(CWaitDlg::kWayOut), "Close");
    EXPECT_TRUE(view->PressEscape());  // Escape still does not close it
    EXPECT_FALSE(view->EndResult().has_value());
    // It keeps waiting for the logger meanwhile ...
    wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_FALSE(view->EndResult().has_value());
    // ... until the user takes the way out.
    ASSERT_TRUE(view->Click(CWaitDlg::kWayOut));
    EXPECT_EQ(view->EndResult(), kIdCancel);
}

}  // namespace
}  // namespace kelvora
