#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/dialogs/CAboutDlg.h"
#include "pages/dialogs/CTimeConfirm.h"
#include "pages/dialogs/CWaitDlg.h"
#include "pages/dialogs/GifFrames.h"
#include "pages/dialogs/TarnSyncTimeDlg.h"
#include "support/FakePageView.h"
#include "support/gif_images.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using test::FakeModalRunner;
using test::FakePageView;

struct DialogTest : ::testing::Test {
    test::TempDir dir;
    AppContext app;
    TarnDataLog session;
    FakeModalRunner modals;
    PageContext context;

    void SetUp() override {
        std::filesystem::create_directories(dir.path() + "/Language");
        test::WriteFile(dir.path() + "/Language/English.ini",
                        "[Setting]\nLanguage=English\n[String]\nIDD150_Title=Set Time\nIDC_SYNC_TIME_OK=OK\n"
                        "IDC_SYNC_TIME_CANCEL=Cancel\nIDC_STATIC_COMFIRM=Is the current time correct?\nIDOK=Yes\n"
                        "IDCANCEL=No\nIDD_TIME_CONFIRM_Title=Confirm\nIDC_STATIC_WAIT=The logger is "
                        "restarting,\\nplease wait...\n");
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        context = PageContext{&app, &session, &modals, nullptr, nullptr, nullptr};
    }
};

TEST_F(DialogTest, TimePickerIsRelabelledAndStartsNow) {
    TarnSyncTimeDlg picker(context);
    FakePageView view(picker);
    const DateTime before = LocalNow();
    picker.OnInitDialog();
    EXPECT_EQ(view.Title(), "Set Time");
    EXPECT_EQ(view.GetText(TarnSyncTimeDlg::kOkButton), "OK");
    EXPECT_EQ(view.GetText(TarnSyncTimeDlg::kCancelButton), "Cancel");
    EXPECT_EQ(view.Control(TarnSyncTimeDlg::kPicker).dateTimeFormat, "yyyy-MM-dd HH:mm:ss ");
    EXPECT_EQ(view.GetDateTime(TarnSyncTimeDlg::kPicker).year, before.year);
    EXPECT_TRUE(view.UnknownIds().empty());
}

TEST_F(DialogTest, TimePickerStoresTheTimeOnlyAfterYes) {
    TarnSyncTimeDlg picker(context);
    FakePageView view(picker);
    picker.OnInitDialog();
    view.SetDateTime(TarnSyncTimeDlg::kPicker, DateTime{2031, 12, 31, 1, 2, 3, 3});

    modals.Answer(CTimeConfirm::kTemplateId, [](FakePageView& v) {
        EXPECT_EQ(v.Title(), "Confirm");  // not the template's Chinese caption
        EXPECT_EQ(v.GetText(CTimeConfirm::kQuestion), "Is the current time correct?");
        EXPECT_EQ(v.GetText(kIdOk), "Yes");
        EXPECT_EQ(v.GetText(kIdCancel), "No");
        v.Click(kIdCancel);
    });
    view.Click(TarnSyncTimeDlg::kOkButton);
    EXPECT_FALSE(view.EndResult().has_value());
    EXPECT_EQ(session.ClockToSet().year, 0);

    modals.Answer(CTimeConfirm::kTemplateId, [](FakePageView& v) { v.Click(kIdOk); });
    view.Click(TarnSyncTimeDlg::kOkButton);
    EXPECT_EQ(view.EndResult(), kIdOk);
    const ClockValue c = session.ClockToSet();
    EXPECT_EQ((std::array<int, 7>{c.year, c.month, c.dayOfWeek, c.day, c.hour, c.minute, c.second}),
              (std::array<int, 7>{2031, 12, 3, 31, 1, 2, 3}));
    EXPECT_EQ(modals.Shown(), (std::vector<int>{CTimeConfirm::kTemplateId, CTimeConfirm::kTemplateId}));
}

TEST_F(DialogTest, TimePickerCancelEndsWithCancel) {
    TarnSyncTimeDlg picker(context);
    FakePageView view(picker);
    picker.OnInitDialog();
    view.Click(TarnSyncTimeDlg::kCancelButton);
    EXPECT_EQ(view.EndResult(), kIdCancel);
    EXPECT_TRUE(modals.Shown().empty());
}

TEST_F(DialogTest, AboutBoxShowsTheProgramsVersion) {
    CAboutDlg about(context);
    modals.Answer(CAboutDlg::kTemplateId, [](FakePageView& v) {
        EXPECT_EQ(v.GetText(CAboutDlg::kVersionText), std::string("Kelvora V") + kVersion);
        EXPECT_EQ(v.Image(CAboutDlg::kIconId), CAboutDlg::kIcon);
        v.Click(kIdOk);
    });
    EXPECT_EQ(modals.RunModal(about), kIdOk);
    EXPECT_EQ(modals.LastTitle(), "About Kelvora");
}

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
    EXPECT_EQ(view->Control(CWaitDlg::kPicture).picturePath, dir.path() + "/Template/wait.gif");
    EXPECT_TRUE(view->Control(CWaitDlg::kPicture).picturePlaying);
    EXPECT_EQ(view->GetText(CWaitDlg::kText), "The logger is restarting,\nplease wait...");
    EXPECT_EQ(view->Timers(), (std::map<int, unsigned>{{CWaitDlg::kTimer, 1000}}));
    EXPECT_FALSE(view->IsShown(CWaitDlg::kWayOut));

    for (int i = 0; i < 30; ++i) wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_TRUE(view->PressEscape());
    EXPECT_FALSE(view->EndResult().has_value());
    session.SetConnectionState(kConnected);
    wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_EQ(view->EndResult(), kIdOk);
    EXPECT_FALSE(view->Control(CWaitDlg::kPicture).picturePlaying);
}

TEST_F(WaitDialogTest, AMissingAnimationLeavesThePictureEmpty) {
    Init();
    EXPECT_FALSE(view->Control(CWaitDlg::kPicture).picturePlaying);
    EXPECT_EQ(view->Timers().size(), 1u);
}

TEST_F(WaitDialogTest, OffersAWayOutAfterTwoMinutesWithoutTheLogger) {
    Init();
    for (int i = 0; i < CWaitDlg::kWayOutAfterTicks - 1; ++i) wait.OnTimer(CWaitDlg::kTimer);
    EXPECT_FALSE(view->IsShown(CWaitDlg::kWayOut));
    view->Show(CWaitDlg::kWayOut, true);  // even a click that slipped through does nothing yet
    view->Click(CWaitDlg::kWayOut);
    EXPECT_FALSE(view->EndResult().has_value());
    view->Show(CWaitDlg::kWayOut, false);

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

// --- GIF frames

using test::Solid;

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

TEST(GifFramesTest, SplitsFramesWithTheirPlaceDelayAndDisposal) {
    struct Frame {
        int left, top, width, height, delay, disposal;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int width, height;
        uint32_t background;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"three frames",
         WriteGif(8, 6, kPalette, 2,
                  {Solid(0, 0, 8, 6, 1, 3, 1), Solid(2, 1, 4, 3, 3, 5, 2), Solid(1, 2, 2, 2, 0, 0, 3)}),
         8,
         6,
         0x00FF00,
         {{0, 0, 8, 6, 3, 1}, {2, 1, 4, 3, 5, 2}, {1, 2, 2, 2, 0, 3}}},
        {"single frame",
         WriteGif(5, 5, kPalette, 3, {Solid(0, 0, 5, 5, 2, 7, 0)}),
         5,
         5,
         0x0000FF,
         {{0, 0, 5, 5, 7, 0}}},
        {"no frame", WriteGif(4, 4, kPalette, 0, {}), 4, 4, 0x000000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GifFile gif = SplitGif(c.data);
        EXPECT_TRUE(gif.isGif);
        EXPECT_TRUE(gif.valid);
        EXPECT_EQ(gif.width, c.width);
        EXPECT_EQ(gif.height, c.height);
        EXPECT_EQ(gif.background, c.background);
        ASSERT_EQ(gif.frames.size(), c.frames.size());
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const GifFrame& f = gif.frames[i];
            const Frame& e = c.frames[i];
            EXPECT_EQ((std::array<int, 6>{f.left, f.top, f.width, f.height, f.delay, f.disposal}),
                      (std::array<int, 6>{e.left, e.top, e.width, e.height, e.delay, e.disposal}));
            // Each cut-out frame is a GIF of its own: same screen, one frame, the trailer.
            const GifFile alone = SplitGif(f.standalone);
            EXPECT_TRUE(alone.valid);
            EXPECT_EQ(alone.width, c.width);
            ASSERT_EQ(alone.frames.size(), 1u);
            EXPECT_EQ(alone.frames[0].delay, e.delay);
            EXPECT_EQ(alone.frames[0].standalone, f.standalone);
            EXPECT_EQ(f.standalone.back(), 0x3B);
        }
    }
}

TEST(GifFramesTest, BackgroundIsWhiteWithoutAGlobalColourTable) {
    std::vector<uint8_t> data = WriteGif(2, 2, kPalette, 1, {Solid(0, 0, 2, 2, 1, 0, 0)});
    data[10] &= 0x7F;  // drop the table flag and the table itself
    data.erase(data.begin() + 13, data.begin() + 13 + 12);
    const GifFile gif = SplitGif(data);
    EXPECT_EQ(gif.background, 0xFFFFFFu);
    ASSERT_EQ(gif.frames.size(), 1u);
}

TEST(GifFramesTest, DataCutShortKeepTheCompleteFrames) {
    const std::vector<uint8_t> whole =
        WriteGif(4, 4, kPalette, 0, {Solid(0, 0, 4, 4, 1, 10, 1), Solid(0, 0, 4, 4, 2, 10, 1)});
    // Cut inside the second frame's image data.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 8);
    const GifFile gif = SplitGif(cut);
    EXPECT_FALSE(gif.valid);
    EXPECT_EQ(gif.frames.size(), 1u);
    EXPECT_FALSE(SplitGif({'P', 'N', 'G'}).isGif);
    EXPECT_TRUE(SplitGif({'G', 'I', 'F', '8'}).frames.empty());
}

TEST(GifFramesTest, ShortDelaysPlayAsOneTenthOfASecond) {
    const std::pair<int, int> cases[] = {{0, 100}, {3, 100}, {4, 100}, {5, 50}, {10, 100}, {25, 250}};
    for (auto [delay, ms] : cases) EXPECT_EQ(GifFrameWaitMs(delay), ms) << delay;
}

}  // namespace
}  // namespace kelvora
