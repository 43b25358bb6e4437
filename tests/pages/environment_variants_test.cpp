// The two environment variants in the main window: the mode box of the page
// on screen puts the other variant behind the environment button, which
// then sends its own configuration; both follow the connection and share the
// live values.
#include <gtest/gtest.h>

#include "link/requests_environment.h"
#include "pages/main/COstrelDlg.h"
#include "pages/plant/CEnvironmentPage.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

constexpr ControlId kEnvironmentButton = 1194;

class EnvironmentVariants : public test::PageFixture<COstrelDlg> {
public:
    void SetUp() override {
        WriteLanguage({"IDC_COMBOX_MODE_CHOOSE_1", "IDC_COMBOX_MODE_CHOOSE_2"});
        ASSERT_TRUE(link.Connect());
        context.host = &host;
        OpenPage();
        perSensor = page->PageByTemplate(CEnvironmentDlgDistribute::kTemplateId);
        oneAddress = page->PageByTemplate(CEnvironmentSetDlg::kTemplateId);
        ASSERT_NE(perSensor, nullptr);
        ASSERT_NE(oneAddress, nullptr);
        link.sim.ClearRequests();
    }
    test::FakePageView& ViewOf(Page* p) { return *host.ViewOf(*p); }

    test::FakePageHost host;
    Page* perSensor = nullptr;
    Page* oneAddress = nullptr;
};

TEST_F(EnvironmentVariants, TheModeBoxShowsTheOtherVariantWhichSendsItsOwnFrame) {
    context.windows.TellEnvironment(true);  // the LAN page's connection watch
    Press(kEnvironmentButton);
    test::FakePageView& distributed = ViewOf(perSensor);
    test::FakePageView& single = ViewOf(oneAddress);
    ASSERT_TRUE(distributed.IsWindowVisible());
    EXPECT_EQ(distributed.ComboSelection(1327), 1);

    distributed.SelectCombo(1327, 0);
    EXPECT_FALSE(distributed.IsWindowVisible());
    EXPECT_TRUE(single.IsWindowVisible());
    EXPECT_EQ(page->CurrentPage(), 3);
    EXPECT_EQ(page->PageAt(3), oneAddress);
    EXPECT_EQ(single.ComboSelection(1312), 0);
    EXPECT_EQ(single.Control(1312).comboEntries,
              (std::vector<std::string>{"text of IDC_COMBOX_MODE_CHOOSE_1", "text of IDC_COMBOX_MODE_CHOOSE_2"}));

    // The connection reached this variant too; it sends mode 1 and the common address.
    single.Type(1205, "17");
    single.Type(1206, "1");
    single.Type(1379, "3");
    ASSERT_TRUE(single.Click(1251));
    single.Type(1259, "256");
    single.SelectCombo(1180, 3);
    ASSERT_TRUE(single.Click(1000));
    ASSERT_EQ(Sent(0x49).size(), 1u);
    const Bytes p = Sent(0x49)[0].payload;
    ASSERT_EQ(p.size(), 67u);
    EXPECT_EQ(p[1], 17);  // common RTU address
    EXPECT_EQ(p[2], environment::kOneAddressForAll);
    EXPECT_EQ(Bytes(p.begin() + 7, p.begin() + 11), (Bytes{0x01, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Bytes(p.begin() + 55, p.end()), Bytes(12, 0xFF));

    // Navigating away and back keeps the chosen variant.
    Press(1188);
    Press(kEnvironmentButton);
    EXPECT_TRUE(single.IsWindowVisible());
    EXPECT_FALSE(distributed.IsWindowVisible());

    // And back to one address per sensor.
    single.SelectCombo(1312, 1);
    EXPECT_TRUE(distributed.IsWindowVisible());
    EXPECT_FALSE(single.IsWindowVisible());
    EXPECT_EQ(distributed.ComboSelection(1327), 1);
}

TEST_F(EnvironmentVariants, BothFollowTheConnectionAndShareTheLiveValues) {
    test::FakePageView& distributed = ViewOf(perSensor);
    test::FakePageView& single = ViewOf(oneAddress);
    EXPECT_FALSE(distributed.IsEnabled(1378));
    EXPECT_FALSE(single.IsEnabled(1186));
    context.windows.TellEnvironment(true);
    EXPECT_TRUE(distributed.IsEnabled(1378));
    EXPECT_TRUE(single.IsEnabled(1186));

    Press(kEnvironmentButton);
    ASSERT_TRUE(distributed.Click(1378));
    EXPECT_EQ(distributed.GetText(1367), "5.2");
    distributed.SelectCombo(1327, 0);
    EXPECT_EQ(single.GetText(1260), "5.2");
    EXPECT_EQ(single.GetText(1262), "");
    EXPECT_EQ(single.GetText(1270), "12.345");

    context.windows.TellEnvironment(false);
    EXPECT_FALSE(distributed.IsEnabled(1378));
    EXPECT_FALSE(single.IsEnabled(1186));
    EXPECT_FALSE(single.Click(1000));
}

// A language switch relabels both variants and keeps the chosen one.
TEST_F(EnvironmentVariants, LanguageSwitchKeepsTheChosenVariant) {
    Press(kEnvironmentButton);
    ViewOf(perSensor).SelectCombo(1327, 0);
    page->SwitchLanguageByMenu("English");
    EXPECT_EQ(page->PageAt(3), oneAddress);
    EXPECT_TRUE(ViewOf(oneAddress).IsWindowVisible());
    EXPECT_EQ(ViewOf(oneAddress).ComboSelection(1312), 0);
    EXPECT_EQ(ViewOf(perSensor).ComboSelection(1327), 0);
    EXPECT_EQ(ViewOf(perSensor).ComboCount(1327), 2);
}

}  // namespace
}  // namespace kelvora
