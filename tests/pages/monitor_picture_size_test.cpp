// The size of the monitor's exported picture: typed, checked, refused by
// name when it is no number or out of range.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppContext.h"
#include "pages/monitor/MonitorPictureSize.h"
#include "support/FakePageView.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

TEST(MonitorPictureSizeTest, TypedSizesAreTakenOrRefusedNamingTheField) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/Language");
    test::WriteFile(dir.path() + "/Language/English.ini",
                    "[Setting]\nLanguage=English\n[String]\nIDC_MONITOR_PNG_SIZE=Picture size\n"
                    "IDC_MONITOR_PNG_WIDTH=Width\nIDC_MONITOR_PNG_HEIGHT=Height\nIDOK=OK\nIDCANCEL=Cancel\n"
                    "MSG_NUMBER_REFUSED=%s: not a number, or beyond what the field takes!\n");
    AppContext app;
    app.SetProgramDirectory(dir.path());
    app.SelectLanguage("English");
    // Only the application context is given, and the dialog needs nothing else here.
    PageContext context{&app, nullptr, nullptr, nullptr, nullptr, nullptr};

    struct Case {
        const char* width;
        const char* height;
        const char* refused;  // the field named, or null: taken
    };
    // The cases test the limits: 320 is the smallest width taken, 319 is refused, and a height of
    // 8001 is refused. "16OO" has letters in it, 9e2 is in exponent form and an empty width is
    // refused. Spaces around 1080 are trimmed.
    const Case cases[] = {
        {"1920", " 1080 ", nullptr}, {"320", "200", nullptr},   {"319", "900", "Width"}, {"1600", "8001", "Height"},
        {"16OO", "900", "Width"},    {"1600", "9e2", "Height"}, {"", "900", "Width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // A new dialog is made for each case, always starting at 1600 x 900, so no refusal carries
        // over.
        MonitorPictureSize ask(context, 1600, 900);
        test::FakePageView view(ask);
        ask.OnInitDialog();
        EXPECT_EQ(view.Title(), "Picture size");
        EXPECT_EQ(view.GetText(MonitorPictureSize::kWidth), "1600");
        EXPECT_EQ(view.GetText(MonitorPictureSize::kHeightLabel), "Height");
        view.SetText(MonitorPictureSize::kWidth, c.width);
        view.SetText(MonitorPictureSize::kHeight, c.height);
        // OK checks both fields. The first field refused is the one named in the single message
        // box.
        ask.OnCommand(kIdOk, Notify::Clicked);
        if (!c.refused) {
            EXPECT_EQ(view.EndResult(), kIdOk);
            EXPECT_TRUE(view.MessageBoxes().empty());
            EXPECT_EQ(ask.Width(), std::stoi(c.width));
            EXPECT_EQ(ask.Height(), std::stoi(c.height));
        } else {
            // On a refusal the dialog stays open with no end result, and Width and Height keep the
            // values it was given.
            EXPECT_FALSE(view.EndResult().has_value()) << "the dialog stays open";
            ASSERT_EQ(view.MessageBoxes().size(), 1u);
            EXPECT_EQ(view.MessageBoxes()[0].text,
                      std::string(c.refused) + ": not a number, or beyond what the field takes!");
            EXPECT_EQ(ask.Width(), 1600);
            EXPECT_EQ(ask.Height(), 900);
        }
    }
}

}  // namespace
}  // namespace kelvora
