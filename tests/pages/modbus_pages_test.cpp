// The Modbus host and its four register pages against a real session and the
// simulator: the bytes sent, the texts shown, the events logged and the
// message boxes of every refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/requests_modbus.h"
#include "pages/plant/ModbusAddressRW.h"
#include "sim/handlers_modbus.h"
#include "sim/value_cases.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

Bytes Words(std::initializer_list<int> words) {
    Bytes out;
    for (int w : words) PutU16(out, static_cast<uint16_t>(w));
    return out;
}

// Builds one Modbus host page with its four register pages on a connected session to the
// simulator. The tests drive the pages only through their fake views: they type, click and switch
// tabs, then check the requests sent, the texts shown, the log and the message boxes.
class ModbusPages : public test::PageFixture<ModbusAddressRW> {
public:
    // The steps run in a set order. The language files come first, so the page is labelled when it
    // is built. The link is connected before OnInitDialog. The simulator's request list is cleared
    // last, so each test counts only the requests its own actions cause.
    void SetUp() override {
        // create_directory makes one level only, so program.path() must already exist.
        std::filesystem::create_directory((program.path() + "/Language"));
        // Each text names its key and language.
        std::string english = "[Setting]\nLanguage=English\n[String]\nMSG_NUMBER_REFUSED=%s is refused\n";
        // The Chinese file has no MSG_NUMBER_REFUSED. The refusal text with its %s is checked in
        // English only, where %s becomes the field's label text.
        std::string chinese = "[Setting]\nLanguage=Chinese\n[String]\n";
        for (const char* key : {"MSG_MODBUS_ADDRESS_WRONG", "MSG_MODBUS_READ_FIRST"}) {
            english += std::string(key) + "=en " + key + "\n";
            chinese += std::string(key) + "=zh " + key + "\n";
        }
        // Every key the four maps name gets a text, so a label left unset or set from the wrong
        // key shows up as a mismatch against "en KEY" or "zh KEY".
        for (const auto* map :
             {&modbus_maps::Part1(), &modbus_maps::Part2(), &modbus_maps::Part3(), &modbus_maps::Part4()}) {
            for (const char* key : {map->addressKey, map->readKey, map->setKey}) {
                english += std::string(key) + "=en " + key + "\n";
                chinese += std::string(key) + "=zh " + key + "\n";
            }
            for (const auto& f : map->fields) {
                english += std::string(f.key) + "=en " + f.key + "\n";
                chinese += std::string(f.key) + "=zh " + f.key + "\n";
            }
            for (const auto& g : map->groups) {
                english += std::string(g.key) + "=en " + g.key + "\n";
                chinese += std::string(g.key) + "=zh " + g.key + "\n";
            }
        }
        test::WriteFile(program.File("Language/English.ini"), english);
        test::WriteFile(program.File("Language/Chinese.ini"), chinese);
        app.SetProgramDirectory(program.path());
        app.SelectLanguage("English");

        // An ASSERT in SetUp ends the test before a page is built on a dead link.
        ASSERT_TRUE(link.Connect());
        // The host's view comes from the page host, as the main window's do,
        // so that its register pages live in its tab control.
        context.host = &host;
        page = std::make_unique<ModbusAddressRW>(context);
        // The cast depends on the fake host making only FakePageView views.
        hostView = static_cast<test::FakePageView*>(host.CreatePageView(*page));
        hostView->ShowWindow(true);
        page->OnInitDialog();
        link.sim.ClearRequests();
    }
    void TearDown() override {
        // A view records any control id it was asked about but does not have. Checking this for
        // the host and all four pages catches a page that addresses a control of another page or a
        // control that does not exist.
        EXPECT_TRUE(hostView->UnknownIds().empty());
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(Part(i).UnknownIds().empty()) << i;
    }

    // Index 0 to 3 picks Part1 to Part4. The view is the one the host made when the host page
    // built that register page.
    test::FakePageView& Part(int index) { return *host.ViewOf(page->Part(index)); }
    const modbus_maps::RegisterPageMap& Map(int index) { return page->Part(index).Map(); }
    void Press(int index, ControlId id) { ASSERT_TRUE(Part(index).Click(id)) << id; }
    // A read is an address typed into the page's address edit, then a press on Read. Press asserts
    // that the click reached a known button.
    void ReadPart(int index, const std::string& slave) {
        Part(index).Type(Map(index).addressEdit, slave);
        Press(index, Map(index).readButton);
    }
    std::string Edit(int index, size_t field) { return Part(index).GetText(Map(index).fields[field].edit); }
    // Both steps are done, as a user's click would: the tab control's selection changes, then the
    // page gets the SelectionChanged notice it acts on.
    void SelectTab(int index) {
        hostView->SetTabSelection(ModbusAddressRW::kTabs, index);
        page->OnCommand(ModbusAddressRW::kTabs, Notify::SelectionChanged);
    }
    int ShownParts() {
        int shown = 0;
        for (int i = 0; i < 4; ++i) shown += Part(i).OnScreen() ? 1 : 0;
        return shown;
    }

    test::FakePageHost host;
    test::FakePageView* hostView = nullptr;
};

// ---------------------------------------------------------------- the host

TEST_F(ModbusPages, TheHostShowsOneRegisterPageAtATimeAndHasNoOkOrCancel) {
    EXPECT_EQ(hostView->Control(ModbusAddressRW::kTabs).tabs,
              (std::vector<std::string>{"Part1", "Part2", "Part3", "Part4"}));
    EXPECT_EQ(hostView->TabSelection(ModbusAddressRW::kTabs), 0);
    // One view for the host and one for each register page, all made through the same page host.
    EXPECT_EQ(host.Count(), 5u);  // the host and its four pages
    EXPECT_TRUE(Part(0).OnScreen());
    EXPECT_EQ(ShownParts(), 1);
    // A child page's OK or Cancel would close it: the host has neither.
    EXPECT_FALSE(hostView->HasControl(kIdOk));
    EXPECT_FALSE(hostView->HasControl(kIdCancel));

    // The tabs are visited out of order, so each switch must hide a page other than the one next
    // to it.
    for (int tab : {2, 3, 1, 0}) {
        SelectTab(tab);
        EXPECT_TRUE(Part(tab).OnScreen()) << tab;
        EXPECT_EQ(ShownParts(), 1) << tab;
    }
}

TEST_F(ModbusPages, EveryRegisterPageFollowsALanguageSwitch) {
    // Labelled at start-up, each in the current language, whichever tab is shown.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Part(i).GetText(Map(i).fields[0].label), std::string("en ") + Map(i).fields[0].key) << i;
        EXPECT_EQ(Part(i).GetText(Map(i).readButton), std::string("en ") + Map(i).readKey) << i;
    }
    // This label is looked up by its raw id, not through the map's fields.
    EXPECT_EQ(Part(0).GetText(1572), "en IDC_STATIC_PhaseVoltageUnderVoltage");

    app.SelectLanguage("Chinese");
    page->ApplyLanguage();  // as the main window's language switch does, Part1 still shown
    for (int i = 0; i < 4; ++i) {
        for (const auto& f : Map(i).fields) EXPECT_EQ(Part(i).GetText(f.label), std::string("zh ") + f.key);
        EXPECT_EQ(Part(i).GetText(Map(i).addressLabel), std::string("zh ") + Map(i).addressKey) << i;
        EXPECT_EQ(Part(i).GetText(Map(i).setButton), std::string("zh ") + Map(i).setKey) << i;
    }
}

// ---------------------------------------------------------------- read and set

TEST_F(ModbusPages, Part1ReadsFromSlaveOneSetsAChangedValueAndReadsItBack) {
    ReadPart(0, "1");
    ASSERT_EQ(Sent(0xB3).size(), 1u);
    // The read payload is the slave (1), the start register 41500 = 0xA21C and the count 31 =
    // 0x1F. Part1 covers registers 41500 to 41530.
    EXPECT_EQ(Sent(0xB3)[0].payload, (Bytes{0x01, 0xA2, 0x1C, 0x00, 0x1F}));
    EXPECT_EQ(Edit(0, 0), "1");
    EXPECT_EQ(Edit(0, 1), "2530");
    EXPECT_EQ(Edit(0, 30), "60");

    // Only field 1 changes. Set still sends all 31 values, the other 30 as the last read left
    // them.
    Part(0).Type(Map(0).fields[1].edit, "2600");
    Part(0).Type(Map(0).addressEdit, "");  // Set does not use the address
    Press(0, Map(0).setButton);
    ASSERT_EQ(Sent(0xB2).size(), 1u);
    const Bytes sent = Sent(0xB2)[0].payload;
    ASSERT_EQ(sent.size(), 2u * 33);  // start, count and the 31 values
    // The Set payload has no slave byte. It holds start 41500, count 31, field 0 still 1 as read,
    // and field 1 now 2600.
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 8), Words({41500, 31, 1, 2600}));

    // The edit is emptied so that only the read-back can show 2600 again.
    Part(0).Type(Map(0).fields[1].edit, "");
    ReadPart(0, "1");
    EXPECT_EQ(Edit(0, 1), "2600");
    EXPECT_EQ(English(),
              (std::vector<std::string>{"Read Part1 VANTA Modbus Successfully!", "Set Part1 VANTA Modbus Successfully!",
                                        "Read Part1 VANTA Modbus Successfully!"}));
    EXPECT_EQ(Chinese()[1], "设置Part1VANTA Modbus成功!");
    // One refresh follows each of the three successful operations.
    EXPECT_EQ(mainWindow.refreshes, 3);
}

TEST_F(ModbusPages, EachPageReadsAndWritesItsOwnBlock) {
    // Each case gives the page index, its expected read payload for slave 2 and the length of its
    // Set payload in words, which is the register count plus 2 for start and count.
    struct Case {
        int part;
        Bytes read;
        size_t words;
    } cases[] = {
        {1, {0x02, 0xA2, 0xB2, 0x00, 0x0B}, 13},
        {2, {0x02, 0xA2, 0xD0, 0x00, 0x0C}, 14},
        {3, {0x02, 0xA1, 0x6F, 0x00, 0x01}, 3},
    };
    for (const auto& c : cases) {
        link.sim.ClearRequests();
        ReadPart(c.part, "2");
        ASSERT_EQ(Sent(0xB3).size(), 1u) << c.part;
        EXPECT_EQ(Sent(0xB3)[0].payload, c.read) << c.part;
        Press(c.part, Map(c.part).setButton);
        ASSERT_EQ(Sent(0xB2).size(), 1u) << c.part;
        EXPECT_EQ(Sent(0xB2)[0].payload.size(), 2 * c.words) << c.part;
    }
    // The QU curve's reactive points show and travel signed.
    EXPECT_EQ(Edit(1, 4), "-10");
    EXPECT_EQ(Edit(1, 10), "-440");
    EXPECT_EQ(Edit(2, 3), "2300");
    EXPECT_EQ(Edit(3, 0), "0");
    link.sim.ClearRequests();
    Part(1).Type(Map(1).fields[4].edit, "-1");
    Press(1, Map(1).setButton);
    ASSERT_EQ(Sent(0xB2).size(), 1u);
    // -1 in a signed field is sent as the 16-bit two's complement 0xFFFF, high byte first.
    EXPECT_EQ(Sent(0xB2)[0].payload[12], 0xFF);  // word 6: start, count, four values, then 41654
    EXPECT_EQ(Sent(0xB2)[0].payload[13], 0xFF);
}

TEST_F(ModbusPages, SetBeforeAReadAndBadAddressesSendNothing) {
    // No read has happened yet, so Set shows READ_FIRST and sends nothing.
    Press(0, Map(0).setButton);
    // Each text breaks a different rule: empty, below 1, no number, above 247, negative, not
    // whole. Each gives its own message box.
    const char* bad[] = {"", "0", "abc", "248", "-1", "1.5"};
    for (const char* text : bad) ReadPart(2, text);
    EXPECT_TRUE(Sent(0xB2).empty());
    EXPECT_TRUE(Sent(0xB3).empty());
    std::vector<std::string> expected = {"en MSG_MODBUS_READ_FIRST"};
    EXPECT_EQ(test::MessageBoxTexts(Part(0)), expected);
    EXPECT_EQ(test::MessageBoxTexts(Part(2)), std::vector<std::string>(std::size(bad), "en MSG_MODBUS_ADDRESS_WRONG"));
    EXPECT_EQ(Part(2).MessageBoxes()[0].caption, kApplicationTitle);
    // A refusal writes nothing to the log. Only requests that were sent are logged.
    EXPECT_TRUE(English().empty());
}

TEST_F(ModbusPages, ATypedValueThatDoesNotFitARegisterIsRefusedByName) {
    // The read comes first because Set is refused until the page has been read.
    ReadPart(0, "1");
    link.sim.ClearRequests();
    struct Case {
        const char* text;
        bool sent;
    } cases[] = {{"65536", false}, {"-32769", false}, {"abc", false},  {"", false},
                 {"1e3", false},   {"65535", true},   {"-32768", true}};
    for (const auto& c : cases) {
        link.sim.ClearRequests();
        // The count before each case is kept, so only the box this case adds is checked.
        const size_t boxes = Part(0).MessageBoxes().size();
        Part(0).Type(Map(0).fields[5].edit, c.text);
        Press(0, Map(0).setButton);
        EXPECT_EQ(Sent(0xB2).size(), c.sent ? 1u : 0u) << c.text;
        if (!c.sent) {
            ASSERT_EQ(Part(0).MessageBoxes().size(), boxes + 1) << c.text;
            // The refusal names the field by its label text, which fills the %s of
            // MSG_NUMBER_REFUSED.
            EXPECT_EQ(Part(0).MessageBoxes().back().text, "en IDC_STATIC_UnderPressure_FirstOrder is refused");
        }
    }
}

// ---------------------------------------------------------------- failures

// A grid waiting time of 21 s ends the answer in 0x15: it is read, shown
// and logged as a success; the logger's one-byte refusal is still a failure.
TEST_F(ModbusPages, Part1ReadsAGridWaitingTimeOf21) {
    sim::ApplyValueCase(link.sim, sim::ValueCase::kNakTail);
    ReadPart(0, "1");
    EXPECT_EQ(Edit(0, 30), "21");
    EXPECT_EQ(Edit(0, 1), "2530");
    // With a refusal injected, the read fails, and the text typed next must survive it.
    link.sim.InjectFault(0xB3, sim::Fault::Refuse(1));
    Part(0).Type(Map(0).fields[30].edit, "typed");
    ReadPart(0, "1");
    EXPECT_EQ(Edit(0, 30), "typed");
    EXPECT_EQ(English(), (std::vector<std::string>{"Read Part1 VANTA Modbus Successfully!",
                                                   "Read Part1 VANTA Modbus unsuccessfully!"}));
    // The failure line in the Chinese log keeps the English part name and ends with the Chinese
    // word for failure.
    EXPECT_EQ(Chinese().back(), "Read Part1 VANTA Modbus失败!");
}

TEST_F(ModbusPages, AFailedReadLogsItsPairAndKeepsTheTexts) {
    ReadPart(0, "1");
    Part(0).Type(Map(0).fields[1].edit, "typed");
    // Two kinds of failure follow: a refusal from the logger, then no answer at all. Each is
    // logged once, and neither changes the edits.
    link.sim.InjectFault(0xB3, sim::Fault::Refuse(1));
    ReadPart(0, "1");
    ReadPart(0, "9");  // no inverter answers at 9
    EXPECT_EQ(Edit(0, 1), "typed");
    EXPECT_EQ(English(), (std::vector<std::string>{"Read Part1 VANTA Modbus Successfully!",
                                                   "Read Part1 VANTA Modbus unsuccessfully!",
                                                   "Read Part1 VANTA Modbus unsuccessfully!"}));
    EXPECT_EQ(Chinese().back(), "Read Part1 VANTA Modbus失败!");
}

TEST_F(ModbusPages, AnAnswerOfAnotherBlockLengthIsAFailedRead) {
    // An earlier read left the 12-register table filled.
    ReadPart(2, "1");
    // The logger answers Part1's read with twelve registers.
    link.sim.ReplaceHandler(0xB3, [](sim::HandlerContext& ctx) {
        sim::PayloadWriter out;
        // The answer echoes Part1's start but counts 12 registers where Part1 needs 31.
        out.U8(1).U16(41500).U16(12);
        for (int i = 0; i < 12; ++i) out.U16(7);
        ctx.ReplyPayload(out.Take());
    });
    ReadPart(0, "1");
    // No field is filled from the 12-register answer or from Part3's earlier table, and a page
    // that was never read stays empty.
    for (size_t i = 0; i < 31; ++i) EXPECT_EQ(Edit(0, i), "") << i;
    EXPECT_EQ(English().back(), "Read Part1 VANTA Modbus unsuccessfully!");
    // Still not read: Set refuses.
    Press(0, Map(0).setButton);
    EXPECT_TRUE(Sent(0xB2).empty());
    EXPECT_EQ(test::MessageBoxTexts(Part(0)), std::vector<std::string>{"en MSG_MODBUS_READ_FIRST"});
}

TEST_F(ModbusPages, AMalformedAnswerIsAFailedRead) {
    // The count asks for eleven registers, ten come.
    link.sim.ReplaceHandler(0xB3, [](sim::HandlerContext& ctx) {
        sim::PayloadWriter out;
        // The answer matches Part2's start, 41650, but is two bytes short of the 11 registers it
        // counts.
        out.U8(1).U16(41650).U16(11);
        for (int i = 0; i < 10; ++i) out.U16(7);
        ctx.ReplyPayload(out.Take());
    });
    ReadPart(1, "1");
    EXPECT_EQ(Edit(1, 0), "");
    EXPECT_EQ(English(), std::vector<std::string>{"Read Part2 VANTA Modbus unsuccessfully!"});
}

TEST_F(ModbusPages, ARefusedSetLogsTheFailurePair) {
    ReadPart(3, "1");
    // The read succeeded, so Set is sent, and the injected refusal makes it fail.
    link.sim.InjectFault(0xB2, sim::Fault::Refuse(1));
    Press(3, Map(3).setButton);
    EXPECT_EQ(English().back(), "Set Part4 VANTA Modbus unsuccessfully!");
    EXPECT_EQ(Chinese().back(), "设置Part4VANTA Modbus失败!");
}

}  // namespace
}  // namespace kelvora
