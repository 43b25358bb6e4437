// The meter configuration page against a real session and the simulator:
// the table it sends, the precision block kept across Sets, the reads and
// their event pairs, the typed addresses refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/requests_meter.h"
#include "pages/plant/TarnMeterConfig.h"
#include "sim/handlers_meter.h"
#include "sim/value_cases.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

using Q = TarnMeterConfig;

class MeterPage : public test::PageFixture<TarnMeterConfig> {
public:
    void SetUp() override {
        WriteLanguage({"IDC_STATIC_TOTAL_POWER_FACTOR", "IDC_BUTTON_METERCONFIG_SET", "IDC_STATIC_B_V"},
                      "IDC_STATIC_A_V=Phase A Voltage:\nIDC_STATIC_C_REAC_POWER=Phase C Reactive Power:\n"
                      "MSG_NUMBER_REFUSED=%s: no number\nMSG_METER_PRECISION_NONE=%s: no precision\n");
        ASSERT_TRUE(link.Connect());
        OpenPage();
        link.sim.ClearRequests();
    }
    ControlId Address(int i) const { return Q::Quantities()[i].address; }
    ControlId Precision(int i) const { return Q::Quantities()[i].precision; }
    ControlId Value(int i) const { return Q::Quantities()[i].value; }
    // Addresses 100, 101, ... in every edit.
    void TypeAddresses() {
        for (int i = 0; i < meter::kQuantities; ++i) view->Type(Address(i), std::to_string(100 + i));
    }
    // Chooses item `item` in every precision combo.
    void ChooseAll(int item) {
        for (int i = 0; i < meter::kQuantities; ++i) view->SelectCombo(Precision(i), item);
    }
    // The precision block of the last table sent.
    Bytes SentBlock() {
        const auto sent = Sent(0xBB);
        if (sent.empty()) return {};
        const Bytes& p = sent.back().payload;
        return Bytes(p.end() - 88, p.end());
    }
    static Bytes Slot(const Bytes& block, int i) { return Bytes(block.begin() + 4 * i, block.begin() + 4 * i + 4); }
    static Bytes SlotOf(float factor) {
        meter::PrecisionBlock block{};
        PutPrecision(block, 0, factor);
        return Bytes(block.begin(), block.begin() + 4);
    }
};

TEST_F(MeterPage, StartsRelabelledWithSevenPrecisionsAndNoneChosen) {
    EXPECT_EQ(view->GetText(1485), "Phase A Voltage:");
    EXPECT_EQ(view->GetText(1501), "Phase C Reactive Power:");
    EXPECT_EQ(view->GetText(1508), "text of IDC_STATIC_TOTAL_POWER_FACTOR");
    EXPECT_EQ(view->GetText(Q::kSet), "text of IDC_BUTTON_METERCONFIG_SET");
    EXPECT_EQ(view->GetText(Q::kReadRegisters), "Not found");  // a key the file lacks
    EXPECT_EQ(view->GetText(1528), "W");                       // units keep their captions
    for (const Q::Quantity& q : Q::Quantities()) {
        EXPECT_EQ(view->Control(q.precision).comboEntries,
                  (std::vector<std::string>{"1.000", "0.001", "0.010", "0.100", "10.000", "100.000", "1000.000"}));
        EXPECT_EQ(view->ComboSelection(q.precision), -1) << q.precision;
    }
}

TEST_F(MeterPage, SetSendsTheTableAndKeepsPrecisionSlotsAcrossSets) {
    TypeAddresses();
    ChooseAll(4);                        // "10.000"
    view->SelectCombo(Precision(3), 1);  // "0.001"
    view->SelectCombo(Precision(0), 0);  // "1.000"
    Press(Q::kSet);
    ASSERT_EQ(Sent(0xBB).size(), 1u);
    const Bytes first = Sent(0xBB)[0].payload;
    ASSERT_EQ(first.size(), 133u);
    EXPECT_EQ(first[0], 0x01);
    EXPECT_EQ(Bytes(first.begin() + 1, first.begin() + 5), (Bytes{0x00, 100, 0x00, 101}));
    EXPECT_EQ(first[44], 121);
    EXPECT_EQ(Slot(SentBlock(), 3), (Bytes{0x6F, 0x12, 0x83, 0x3A}));
    EXPECT_EQ(Slot(SentBlock(), 0), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(Slot(SentBlock(), 1), (Bytes{0x00, 0x00, 0x20, 0x41}));

    // Cleared texts and no choice: the slots stay as the last Set left them.
    for (int i : {0, 3}) {
        view->SetComboSelection(Precision(i), -1);
        view->SetText(Precision(i), "");
    }
    view->SelectCombo(Precision(21), 6);  // "1000.000"
    Press(Q::kSet);
    EXPECT_EQ(Slot(SentBlock(), 3), (Bytes{0x6F, 0x12, 0x83, 0x3A}));
    EXPECT_EQ(Slot(SentBlock(), 0), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(Slot(SentBlock(), 21), (Bytes{0x00, 0x00, 0x7A, 0x44}));
    EXPECT_EQ(Slot(SentBlock(), 1), (Bytes{0x00, 0x00, 0x20, 0x41}));

    // The block belongs to the run, not to the page's texts.
    TarnMeterConfig again(context);
    test::FakePageView againView(again);
    again.OnInitDialog();
    for (int i = 0; i < meter::kQuantities; ++i) againView.SetText(Address(i), "7");
    againView.Click(Q::kSet);
    EXPECT_EQ(Slot(SentBlock(), 3), (Bytes{0x6F, 0x12, 0x83, 0x3A}));
    EXPECT_TRUE(againView.MessageBoxes().empty());

    EXPECT_EQ(English(), std::vector<std::string>(3, "Set Meter Config Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(3, "设置电表配置成功!"));
}

// A precision nobody chose and no read gave is never sent as 0.0: Set names
// every such quantity and sends nothing until each has one.
TEST_F(MeterPage, SetWithNeitherReadNorChoiceIsRefusedByNameAndSendsNothing) {
    TypeAddresses();
    Press(Q::kSet);
    EXPECT_TRUE(Sent(0xBB).empty());
    ASSERT_EQ(MessageTexts().size(), 1u);
    EXPECT_EQ(MessageTexts()[0].rfind("Phase A Voltage, text of IDC_STATIC_B_V, ", 0), 0u) << MessageTexts()[0];
    EXPECT_NE(MessageTexts()[0].find(", Phase C Reactive Power, "), std::string::npos);
    EXPECT_NE(MessageTexts()[0].find(", text of IDC_STATIC_TOTAL_POWER_FACTOR: no precision"), std::string::npos);
    const std::string all = MessageTexts()[0];
    EXPECT_EQ(std::count(all.begin(), all.end(), ','), 21);

    ChooseAll(0);
    view->SetComboSelection(Precision(0), -1);
    view->SetComboSelection(Precision(16), -1);
    Press(Q::kSet);
    EXPECT_TRUE(Sent(0xBB).empty());
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[1], "Phase A Voltage, Phase C Reactive Power: no precision");
    EXPECT_TRUE(English().empty());

    // A refused Set keeps nothing of its choices: the two still have none.
    for (int i = 0; i < meter::kQuantities; ++i) view->SetComboSelection(Precision(i), -1);
    view->SelectCombo(Precision(0), 2);
    Press(Q::kSet);
    EXPECT_TRUE(Sent(0xBB).empty());
    ASSERT_EQ(MessageTexts().size(), 3u);

    ChooseAll(0);
    Press(Q::kSet);
    ASSERT_EQ(Sent(0xBB).size(), 1u);
    for (int i = 0; i < meter::kQuantities; ++i) EXPECT_EQ(Slot(SentBlock(), i), SlotOf(1.0f)) << i;
    EXPECT_EQ(English(), std::vector<std::string>{"Set Meter Config Successfully!"});
}

// Addresses travel in 16 bits: what does not fit, or is no number, is
// refused naming the quantity, and nothing goes out.
TEST_F(MeterPage, TypedAddressesAreRefusedByName) {
    TypeAddresses();
    const std::string phaseA = "Phase A Voltage: no number";
    const std::string phaseC = "Phase C Reactive Power: no number";
    ChooseAll(0);
    Bytes sent{0x01};
    for (int i = 0; i < meter::kQuantities; ++i) sent.insert(sent.end(), {0x00, static_cast<uint8_t>(100 + i)});
    for (int i = 0; i < meter::kQuantities; ++i) sent.insert(sent.end(), {0x00, 0x00, 0x80, 0x3F});
    Bytes maxFirst = sent;
    maxFirst[1] = 0xFF, maxFirst[2] = 0xFF;
    const test::TypedCase cases[] = {
        {{{1205, "70000"}}, Q::kSet, phaseA, 0xBB, {}},  // would be 4464 in 16 bits
        {{{1205, "65536"}}, Q::kSet, phaseA, 0xBB, {}},
        {{{1205, "-1"}}, Q::kSet, phaseA, 0xBB, {}},
        {{{1205, ""}}, Q::kSet, phaseA, 0xBB, {}},
        {{{1205, "12a"}}, Q::kSet, phaseA, 0xBB, {}},
        {{{1205, "0x10"}}, Q::kSet, phaseA, 0xBB, {}},
        {{{1205, "65535"}}, Q::kSet, "", 0xBB, maxFirst},
        {{{1205, " 100 "}, {1473, "1.5"}}, Q::kSet, phaseC, 0xBB, {}},
        {{{1473, "116"}}, Q::kSet, "", 0xBB, sent},
    };
    ExpectTyped(cases);
    EXPECT_EQ(English(), std::vector<std::string>(2, "Set Meter Config Successfully!"));
}

TEST_F(MeterPage, ReadingTheTableChoosesTheMatchingItems) {
    link.sim.WithState<sim::MeterState>([](sim::MeterState& s) {
        s.precisionThousandths = {1000, 5,    1,    10,   100,  10000, 100000, 1000000, 0, 1000, 1000,
                                  1000, 1000, 1000, 1000, 1000, 1000,  1000,   1,       1, 1,    1};
        s.addresses[0] = 4096;
        s.addresses[21] = 65535;
    });
    view->SelectCombo(Precision(1), 3);  // the logger's texts replace the user's choice
    Press(Q::kReadRegisters);
    EXPECT_EQ(view->GetText(Address(0)), "4096");
    EXPECT_EQ(view->GetText(Address(21)), "65535");
    // A precision no item lists is kept as read: an eighth item, chosen.
    struct Case {
        int i;
        int selection;
        const char* text;
    } cases[] = {{0, 0, "1.000"},  {1, 7, "0.005"},   {2, 1, "0.001"},    {3, 2, "0.010"}, {4, 3, "0.100"},
                 {5, 4, "10.000"}, {6, 5, "100.000"}, {7, 6, "1000.000"}, {8, 7, "0.000"}, {21, 1, "0.001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(view->ComboSelection(Precision(c.i)), c.selection) << c.i;
        EXPECT_EQ(view->GetText(Precision(c.i)), c.text) << c.i;
        EXPECT_EQ(view->ComboCount(Precision(c.i)), c.selection == 7 ? 8 : 7) << c.i;
        if (c.selection == 7) {
            EXPECT_EQ(view->ComboEntry(Precision(c.i), 7), c.text) << c.i;
        }
    }
    EXPECT_EQ(English(), std::vector<std::string>{"Read Meter Register Address Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"Read 电表寄存器地址成功!"});

    // A Set straight after sends the logger's own precisions back as singles.
    Press(Q::kSet);
    ASSERT_EQ(Sent(0xBB).size(), 2u);  // the read and the set
    EXPECT_EQ(Slot(SentBlock(), 0), (Bytes{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(Slot(SentBlock(), 1), SlotOf(0.005f));
    EXPECT_EQ(Slot(SentBlock(), 2), (Bytes{0x6F, 0x12, 0x83, 0x3A}));
    EXPECT_EQ(Slot(SentBlock(), 8), (Bytes{0x00, 0x00, 0x00, 0x00}));  // the logger's 0.000, as read
    const auto after = link.sim.State<sim::MeterState>().precisionThousandths;
    EXPECT_EQ(after, (std::array<int32_t, 22>{1000, 5,    1,    10,   100,  10000, 100000, 1000000, 0, 1000, 1000,
                                              1000, 1000, 1000, 1000, 1000, 1000,  1000,   1,       1, 1,    1}));
}

// The logger's precisions that no item lists go back unchanged, whatever
// else the user chooses; a later read that lists them drops the extra item.
TEST_F(MeterPage, AnUnlistedPrecisionReadIsShownAndSetSendsItUnchanged) {
    sim::ApplyValueCase(link.sim, sim::ValueCase::kUnlistedPrecision);
    Press(Q::kReadRegisters);
    EXPECT_EQ(view->GetText(Precision(3)), "0.005");
    EXPECT_EQ(view->GetText(Precision(21)), "0.277");  // the table's answer ends in 0x15
    EXPECT_EQ(view->ComboSelection(Precision(21)), 7);
    view->SelectCombo(Precision(0), 6);  // "1000.000"
    Press(Q::kSet);
    auto precisions = link.sim.State<sim::MeterState>().precisionThousandths;
    EXPECT_EQ(precisions[3], 5);
    EXPECT_EQ(precisions[21], 0x115);
    EXPECT_EQ(precisions[0], 1000000);
    EXPECT_EQ(precisions[18], 1);
    EXPECT_EQ(Slot(SentBlock(), 3), SlotOf(0.005f));
    EXPECT_EQ(Slot(SentBlock(), 21), SlotOf(0.277f));

    // Another choice is sent; choosing the read item again sends the read one.
    view->SelectCombo(Precision(3), 2);  // "0.010"
    Press(Q::kSet);
    EXPECT_EQ(link.sim.State<sim::MeterState>().precisionThousandths[3], 10);
    view->SelectCombo(Precision(3), 7);
    Press(Q::kSet);
    EXPECT_EQ(link.sim.State<sim::MeterState>().precisionThousandths[3], 5);

    link.sim.WithState<sim::MeterState>([](sim::MeterState& s) { s.precisionThousandths[3] = 100; });
    Press(Q::kReadRegisters);
    EXPECT_EQ(view->ComboCount(Precision(3)), 7);
    EXPECT_EQ(view->ComboSelection(Precision(3)), 3);
    EXPECT_EQ(view->ComboCount(Precision(21)), 8);
    EXPECT_EQ(English(),
              (std::vector<std::string>{"Read Meter Register Address Successfully!", "Set Meter Config Successfully!",
                                        "Set Meter Config Successfully!", "Set Meter Config Successfully!",
                                        "Read Meter Register Address Successfully!"}));
    EXPECT_TRUE(view->MessageBoxes().empty());
}

TEST_F(MeterPage, ReadingTheValuesShowsThemAndKeepsWhatWasTyped) {
    view->Type(Address(4), "typed");
    Press(Q::kReadValues);
    EXPECT_EQ(view->GetText(Value(0)), "230.50");
    EXPECT_EQ(view->GetText(Value(2)), "231.20");
    EXPECT_EQ(view->GetText(Value(3)), "12.500");
    EXPECT_EQ(view->GetText(Value(18)), "0.980");
    EXPECT_EQ(view->GetText(Address(4)), "typed");
    // A last value whose low byte is 0x15 is data, not a refusal.
    sim::ApplyValueCase(link.sim, sim::ValueCase::kNakTail);
    Press(Q::kReadValues);
    EXPECT_EQ(view->GetText(Value(21)), "0.800");
    EXPECT_EQ(English(), std::vector<std::string>(2, "Read Meter Config Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(2, "Read 电表配置成功!"));
    EXPECT_TRUE(view->MessageBoxes().empty());
}

TEST_F(MeterPage, FailedExchangesLogTheirPairsAndKeepThePage) {
    Press(Q::kReadValues);
    view->Type(Address(0), "5");
    Refuse(0xBB);
    Press(Q::kReadRegisters);
    Press(Q::kReadValues);
    TypeAddresses();
    ChooseAll(0);
    Press(Q::kSet);
    EXPECT_EQ(English(), (std::vector<std::string>{
                             "Read Meter Config Successfully!", "Read Meter Register Address unsuccessfully!",
                             "Read Meter Config unsuccessfully!", "Set Meter Config unsuccessfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"Read 电表配置成功!", "Read 电表寄存器地址失败!",
                                                   "Read 电表配置失败!", "设置电表配置失败!"}));
    EXPECT_EQ(view->GetText(Value(0)), "230.50");
    EXPECT_EQ(view->GetText(Address(0)), "100");
    EXPECT_EQ(mainWindow.refreshes, 4);
    EXPECT_TRUE(view->MessageBoxes().empty());
}

}  // namespace
}  // namespace kelvora
