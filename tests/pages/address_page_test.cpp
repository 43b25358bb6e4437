// The inverter address page and its add/edit dialog against a real session
// and the simulator: the table's reads and writes, hand edits, the
// configurable rule, the register rows, options and restart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/requests_address.h"
#include "pages/plant/CAddInverterDlg.h"
#include "pages/plant/CModbusAddressSet.h"
#include "sim/handlers_modbus.h"
#include "sim/value_cases.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

using A = CModbusAddressSet;
using D = CAddInverterDlg;

// Language keys the page and its dialog use. SetUp writes them to the language file, and every
// expectation here assumes each key shows as "text of " followed by the key.
const std::initializer_list<const char*> kKeys = {
    "IDC_STATIC_NOT_UPDATE", "IDC_STATIC_MODBUS_REPEAT",   "IDC_STATIC_DEVICE_EXIST", "MSG_SERIAL_EMPTY",
    "MSG_SERIAL_TOO_LONG",   "MSG_INVERTER_LIST_TOO_LONG", "MSG_ONE_KEY_TOO_MANY",    "MSG_MODBUS_COUNT_MISMATCH",
    "IDC_STATIC_XIANGBIAN",  "IDC_STATIC_MODBUS_ADDRESS",  "IDC_STATIC_START_ADRR",   "IDC_STATIC_REG_LENG",
    "IDC_STATIC_SET_DATA",   "IDC_STATIC_VANTA_ADDR",      "IDC_STATIC_START_ADRR2",  "IDC_STATIC_REG_LENG2",
    "IDC_BUTTON_MANUAL_ADD", "IDC_BUTTON_MANUAL_EDIT",
};

// A record as the logger reports it, always in box 1, with ARM version 5 by default. std::nullopt
// marks a record added by hand, which the table shows with an empty last cell.
InverterAddressRecord Record(std::string serial, uint8_t address, std::optional<uint16_t> arm = 5) {
    InverterAddressRecord r;
    r.serialNumber = std::move(serial);
    r.modbusAddress = address;
    r.boxNumber = 1;
    r.armVersion = arm;
    return r;
}

class AddressPage : public test::PageFixture<CModbusAddressSet> {
public:
    // version is handed to PageFixture, and AddressPageV5 passes 5 to check that such a logger
    // configures every inverter.
    explicit AddressPage(int version = 0) : PageFixture(version) {}
    void SetUp() override {
        // MSG_NUMBER_REFUSED is a format whose %s takes the refused field's label, giving texts
        // such as "text of IDC_STATIC_XIANGBIAN is refused".
        WriteLanguage(kKeys, "MSG_NUMBER_REFUSED=%s is refused\n");
        ASSERT_TRUE(link.Connect());
        OpenPage();
        // Drops the requests sent while connecting and opening the page, so Sent() in each test
        // sees only what that test's own presses caused.
        link.sim.ClearRequests();
    }

    // Reads the stored list rather than the table, so a test can tell what the page kept apart
    // from what it shows.
    std::vector<InverterAddressRecord> List() { return S().Store<AddressData>().Get().addressList; }
    void SetList(std::vector<InverterAddressRecord> list) {
        // Changes the store directly and then refills the table, with no request to the simulator.
        S().Store<AddressData>().Update([&](AddressData& d) { d.addressList = std::move(list); });
        page->RefillList();
    }
    // Flattens each row to its five cells with a "|" after each one: index, serial, box, address
    // and ARM version. For example, "1|HVI2301A00000001|1|1|5|".
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int r = 0; r < view->ListRowCount(A::kList); ++r) {
            std::string row;
            for (const auto& cell : view->Row(A::kList, r)) row += cell + "|";
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Boxes() const { return test::MessageBoxTexts(*view); }
    // One-key, add and edit must share one enabled state. A mismatch fails the test, and the
    // one-key state is returned.
    bool ConfigButtonsEnabled() {
        const bool one = view->IsEnabled(A::kOneKey);
        EXPECT_EQ(view->IsEnabled(A::kAdd), one);
        EXPECT_EQ(view->IsEnabled(A::kEdit), one);
        return one;
    }
    // Answers the next add/edit dialog: types the three texts and presses OK;
    // `boxes` receives the dialog's message boxes.
    void AnswerDialog(std::string serial, std::string box, std::string address,
                      std::vector<std::string>* boxes = nullptr, std::vector<std::string>* prefilled = nullptr) {
        // The answer must be registered before the press that opens the dialog. The lambda copies
        // the texts, so they outlive this call.
        modals.Answer(D::kTemplateId, [=](test::FakePageView& v) {
            // Read before typing, so an edit can be checked for prefilling the selected record.
            if (prefilled) *prefilled = {v.GetText(D::kSerialEdit), v.GetText(D::kBoxEdit), v.GetText(D::kAddressEdit)};
            v.Type(D::kSerialEdit, serial);
            v.Type(D::kBoxEdit, box);
            v.Type(D::kAddressEdit, address);
            v.Click(kIdOk);
            // Collected after OK, so this holds the boxes raised while validating the typed texts.
            if (boxes) *boxes = test::MessageBoxTexts(v);
        });
    }
};

// ---------------------------------------------------------------- get

TEST_F(AddressPage, GetShowsTheLoggersTableAndRefreshesTheStatusList) {
    // Five columns match the five cells Rows() returns.
    EXPECT_EQ(view->ListColumnCount(A::kList), 5);
    EXPECT_EQ(view->Control(A::kList).widths, (std::vector<int>{50, 120, 80, 70, 100}));
    Press(A::kGet);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|HVI2301A00000001|1|1|5|", "2|HVI2301A00000002|1|2|6|",
                                                "3|HVI2301A00000003|1|3|5|"}));
    EXPECT_TRUE(ConfigButtonsEnabled());
    EXPECT_EQ(English(), std::vector<std::string>{"Get Inverter Modbus Address List Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"成功获取逆变器Modbus地址列表信息!"});
    // Get refreshes the main window's status list once.
    EXPECT_EQ(mainWindow.statusRefreshes, 1);

    // An empty list in the simulator still counts as success, gets its own message and empties the
    // table.
    link.sim.WithState<sim::ModbusState>([](sim::ModbusState& s) { s.addressList.clear(); });
    Press(A::kGet);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(English().back(), "Get Successfully!The number of inverter is zero!");
}

// The last inverter's ARM version 21 ends the answer in 0x15: the list
// shows it; the logger's one-byte refusal is still a failure.
TEST_F(AddressPage, GetShowsALastArmVersionOf21) {
    // Applies the simulator value case that gives the last inverter ARM version 21.
    sim::ApplyValueCase(link.sim, sim::ValueCase::kNakTail);
    Press(A::kGet);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|HVI2301A00000001|1|1|5|", "2|HVI2301A00000002|1|2|6|",
                                                "3|HVI2301A00000003|1|3|21|"}));
    // Function 0x81 carries the Get. A refusal leaves the three rows from the previous read in
    // place.
    link.sim.InjectFault(0x81, sim::Fault::Refuse(1));
    Press(A::kGet);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(English(), (std::vector<std::string>{"Get Inverter Modbus Address List Successfully!",
                                                   "Get Inverter Modbus Address List unsuccessfully!"}));
}

TEST_F(AddressPage, AFailedGetKeepsTheListTheUserWasWorkingOn) {
    // No ARM version, so the fifth cell is empty.
    SetList({Record("MINE000000000001", 7, std::nullopt)});
    link.sim.InjectFault(0x81, sim::Fault::Refuse(1));
    Press(A::kGet);
    EXPECT_EQ(List().size(), 1u);
    EXPECT_EQ(Rows(), std::vector<std::string>{"1|MINE000000000001|1|7||"});
    EXPECT_EQ(English(), std::vector<std::string>{"Get Inverter Modbus Address List unsuccessfully!"});
    // A failed Get still refreshes the status list.
    EXPECT_EQ(mainWindow.statusRefreshes, 1);
    // So manual configuration still sends that list, not an empty one.
    Press(A::kManualConfig);
    ASSERT_EQ(Sent(0x80).size(), 1u);
    // The first payload byte is the record count, so exactly the kept record went out.
    EXPECT_EQ(Sent(0x80)[0].payload[0], 1);
}

// ---------------------------------------------------------------- configurable rule

TEST_F(AddressPage, AnArmVersionBelowFourLocksOneKeyAddAndEdit) {
    // Only the second inverter reports version 3, and that one record is enough to lock all three
    // buttons.
    link.sim.WithState<sim::ModbusState>([](sim::ModbusState& s) { s.addressList[1].armVersion = 3; });
    Press(A::kGet);
    EXPECT_FALSE(ConfigButtonsEnabled());
    // Delete, manual configuration and Get stay usable while the configuration buttons are locked.
    for (ControlId id : {A::kDelete, A::kManualConfig, A::kGet}) EXPECT_TRUE(view->IsEnabled(id)) << id;
    // Records added by hand have no version and lock nothing.
    SetList({Record("A", 1, std::nullopt), Record("B", 2, 4)});
    // B's version 4 is not below four, and A has none, so nothing locks.
    EXPECT_TRUE(ConfigButtonsEnabled());
}

class AddressPageV5 : public AddressPage {
public:
    AddressPageV5() : AddressPage(5) {}
};

TEST_F(AddressPageV5, AVersionFiveLoggerConfiguresEveryInverter) {
    // Version 3 would lock the buttons in the default fixture, but not with version 5.
    SetList({Record("A", 1, 3)});
    EXPECT_TRUE(ConfigButtonsEnabled());
}

// ---------------------------------------------------------------- add, edit, delete

TEST_F(AddressPage, AddAppendsARecordWithoutArmVersionAndSetsTheBoxOfAll) {
    Press(A::kGet);
    link.sim.ClearRequests();
    // Box 4 typed in the dialog becomes the box of every row, not only the new one, while the
    // existing ARM versions stay.
    AnswerDialog("HVI2301A00000009", "4", "9");
    Press(A::kAdd);
    // The dialog title comes from the add button's language key.
    EXPECT_EQ(modals.LastTitle(), "text of IDC_BUTTON_MANUAL_ADD");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|HVI2301A00000001|4|1|5|", "2|HVI2301A00000002|4|2|6|",
                                                "3|HVI2301A00000003|4|3|5|", "4|HVI2301A00000009|4|9||"}));
    // The added record has no ARM version, so it cannot lock the configuration buttons.
    EXPECT_FALSE(List()[3].armVersion.has_value());
    EXPECT_TRUE(ConfigButtonsEnabled());
    EXPECT_TRUE(Sent(0x80).empty());  // nothing sent

    // Cancel changes nothing.
    modals.AnswerWith(D::kTemplateId, kIdCancel);
    Press(A::kAdd);
    EXPECT_EQ(List().size(), 4u);
}

// Each refused case raises exactly one box, keeps the dialog open and changes neither the list nor
// the box. The cases are a 17-character serial, box 256 or empty, address 0, 248 or non-numeric,
// and a serial already listed.
TEST_F(AddressPage, TheDialogRefusesWhatCannotBeSentAndStaysOpen) {
    SetList({Record("HVI2301A00000001", 1)});
    struct Case {
        const char* serial;
        const char* box;
        const char* address;
        const char* message;
    } cases[] = {
        {"", "1", "2", "text of MSG_SERIAL_EMPTY"},
        {"ABC12345678901234", "1", "2", "text of MSG_SERIAL_TOO_LONG"},
        {"NEW", "256", "2", "text of IDC_STATIC_XIANGBIAN is refused"},
        {"NEW", "", "2", "text of IDC_STATIC_XIANGBIAN is refused"},
        {"NEW", "1", "0", "text of IDC_STATIC_MODBUS_ADDRESS is refused"},
        {"NEW", "1", "248", "text of IDC_STATIC_MODBUS_ADDRESS is refused"},
        {"NEW", "1", "abc", "text of IDC_STATIC_MODBUS_ADDRESS is refused"},
        {"HVI2301A00000001", "1", "2", "text of IDC_STATIC_DEVICE_EXIST"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> boxes;
        // Registered again each round, because each press opens a new dialog.
        AnswerDialog(c.serial, c.box, c.address, &boxes);
        Press(A::kAdd);
        EXPECT_EQ(boxes, std::vector<std::string>{c.message}) << c.serial << "/" << c.box << "/" << c.address;
        EXPECT_EQ(List().size(), 1u);
        // The box typed in a refused dialog must not reach the existing record.
        EXPECT_EQ(List()[0].boxNumber, 1);
    }
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(AddressPage, EditKeepsTheArmVersionAndDeleteRemovesTheSelectedRecord) {
    Press(A::kGet);
    // With nothing selected, edit and delete each raise a box and open no dialog.
    Press(A::kEdit);
    Press(A::kDelete);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"text of IDC_STATIC_NOT_UPDATE", "text of IDC_STATIC_NOT_UPDATE"}));
    EXPECT_TRUE(modals.Shown().empty());

    view->SetListSelection(A::kList, 1);
    std::vector<std::string> prefilled;
    // Row 1 is selected, so the dialog opens prefilled with the second record.
    AnswerDialog("HVI2301A0000000B", "2", "12", nullptr, &prefilled);
    Press(A::kEdit);
    EXPECT_EQ(prefilled, (std::vector<std::string>{"HVI2301A00000002", "1", "2"}));
    EXPECT_EQ(modals.LastTitle(), "text of IDC_BUTTON_MANUAL_EDIT");
    // The edited record keeps its ARM version 6, and the box 2 typed in the dialog reaches the
    // other rows too.
    EXPECT_EQ(Rows()[1], "2|HVI2301A0000000B|2|12|6|");
    EXPECT_EQ(Rows()[0], "1|HVI2301A00000001|2|1|5|");

    view->SetListSelection(A::kList, 0);
    Press(A::kDelete);
    // Deleting row 0 shifts the rest up and renumbers the first cell. Neither edit nor delete sent
    // anything.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|HVI2301A0000000B|2|12|6|", "2|HVI2301A00000003|2|3|5|"}));
    EXPECT_TRUE(Sent(0x80).empty());
}

// ---------------------------------------------------------------- writing the table

TEST_F(AddressPage, OneKeyNumbersThreeRecordsOneTwoThreeInListOrder) {
    // Starting addresses 9, 9 and 200 are ignored: one-key assigns 1, 2 and 3 in list order,
    // whatever the serials.
    SetList({Record("HVI2301A00000003", 9), Record("HVI2301A00000001", 9), Record("HVI2301A00000002", 200)});
    Press(A::kOneKey);
    ASSERT_EQ(Sent(0x80).size(), 1u);
    const Bytes payload = Sent(0x80)[0].payload;
    // Byte 0 is the count and byte 1 the box. Each record then takes 17 bytes, a 16-byte serial
    // followed by its address, so 2 + 3 * 17 = 53.
    ASSERT_EQ(payload.size(), 2u + 3 * 17);
    EXPECT_EQ(payload[0], 3);
    EXPECT_EQ(payload[1], 1);  // the box number
    EXPECT_EQ(payload[2 + 16], 1);
    EXPECT_EQ(payload[2 + 17 + 16], 2);
    EXPECT_EQ(payload[2 + 34 + 16], 3);
    EXPECT_EQ(std::string(payload.begin() + 2, payload.begin() + 18), "HVI2301A00000003");
    // The table shows the new numbers once the write is sent.
    EXPECT_EQ(Rows()[2], "3|HVI2301A00000002|1|3|5|");
    EXPECT_EQ(English(), std::vector<std::string>{" Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"成功!"});

    // Read back, the logger holds the renumbered table.
    Press(A::kGet);
    // Reading back shows the logger holds the renumbered table.
    EXPECT_EQ(Rows()[0], "1|HVI2301A00000003|1|1|5|");
}

TEST_F(AddressPage, AFailedOneKeyKeepsAndShowsTheNewNumbers) {
    // The list is renumbered before sending, so a refused write still leaves addresses 1 and 2 in
    // both the store and the table.
    SetList({Record("A", 9), Record("B", 8)});
    link.sim.InjectFault(0x80, sim::Fault::Refuse(1));
    Press(A::kOneKey);
    EXPECT_EQ(English(), std::vector<std::string>{"Unsuccessfully!"});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1|A|1|1|5|", "2|B|1|2|5|"}));
    EXPECT_EQ(List()[1].modbusAddress, 2);
}

TEST_F(AddressPage, ManualConfigurationSendsTheListAsItIs) {
    // Manual configuration sends the addresses unchanged, so two records on address 1 are refused
    // before anything is sent.
    SetList({Record("A", 1), Record("B", 1)});
    Press(A::kManualConfig);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"text of IDC_STATIC_MODBUS_REPEAT"});
    EXPECT_TRUE(Sent(0x80).empty());

    // An empty list is not refused: it goes out with zero in both the count and the box byte.
    SetList({});
    Press(A::kManualConfig);
    ASSERT_EQ(Sent(0x80).size(), 1u);
    EXPECT_EQ(Sent(0x80)[0].payload, (Bytes{0x00, 0x00}));  // the 9-byte frame
    EXPECT_EQ(English(), std::vector<std::string>{" Successfully!"});
}

// Each of the three refusals raises one box, in order, and none sends or logs anything.
TEST_F(AddressPage, ListsTooLongForOneRequestOrForRenumberingAreRefused) {
    std::vector<InverterAddressRecord> list;
    // i % 247 + 1 cycles through 1 to 247, so 256 records hold repeats and are refused for length.
    // Cut to 248, the list passes the length check but is refused by one-key.
    for (int i = 0; i < 256; ++i) list.push_back(Record("S" + std::to_string(i), static_cast<uint8_t>(i % 247 + 1)));
    SetList(list);
    Press(A::kOneKey);
    list.resize(248);
    SetList(list);
    Press(A::kOneKey);
    // 256 distinct addresses, so only the length is at fault.
    list.resize(256);
    for (int i = 0; i < 256; ++i)
        list[static_cast<size_t>(i)] = Record("S" + std::to_string(i), static_cast<uint8_t>(i));
    SetList(list);
    Press(A::kManualConfig);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"text of MSG_INVERTER_LIST_TOO_LONG", "text of MSG_ONE_KEY_TOO_MANY",
                                                 "text of MSG_INVERTER_LIST_TOO_LONG"}));
    EXPECT_TRUE(Sent(0x80).empty());
    EXPECT_TRUE(English().empty());
}

// ---------------------------------------------------------------- register rows

TEST_F(AddressPage, TheWriteRowSendsStartCountAndValuesOrRefusesByName) {
    // Builds the typed texts of the start, count and data edits for one case.
    auto row = [](const char* start, const char* count, const char* data) {
        return std::vector<std::pair<ControlId, std::string>>{
            {A::kWriteStartEdit, start}, {A::kWriteCountEdit, count}, {A::kWriteDataEdit, data}};
    };
    // Accepted cases expect no box and a 0xB2 payload in big-endian order, while refusals expect a
    // box and no payload. For example, 41500 = 0xA21C and count 2 = 0x0002, then values 1 and 2.
    // In the second case 41654 = 0xA2B6, and -1 goes out as 0xFFFF.
    const test::TypedCase cases[] = {
        // Any number of blanks between and around the values.
        {row("41500", "2", "   1    2  "), A::kWrite, "", 0xB2, {0xA2, 0x1C, 0x00, 0x02, 0x00, 0x01, 0x00, 0x02}},
        {row("41654", "1", "-1"), A::kWrite, "", 0xB2, {0xA2, 0xB6, 0x00, 0x01, 0xFF, 0xFF}},
        {row("70000", "1", "1"), A::kWrite, "text of IDC_STATIC_START_ADRR is refused", 0xB2, {}},
        {row("", "1", "1"), A::kWrite, "text of IDC_STATIC_START_ADRR is refused", 0xB2, {}},
        {row("41500", "0", ""), A::kWrite, "text of IDC_STATIC_REG_LENG is refused", 0xB2, {}},
        {row("41500", "124", "1"), A::kWrite, "text of IDC_STATIC_REG_LENG is refused", 0xB2, {}},
        {row("41500", "2", "1 x"), A::kWrite, "text of IDC_STATIC_SET_DATA is refused", 0xB2, {}},
        {row("41500", "1", "70000"), A::kWrite, "text of IDC_STATIC_SET_DATA is refused", 0xB2, {}},
        {row("41500", "2", "1"), A::kWrite, "text of MSG_MODBUS_COUNT_MISMATCH", 0xB2, {}},
        {row("41500", "1", "1 2"), A::kWrite, "text of MSG_MODBUS_COUNT_MISMATCH", 0xB2, {}},
        {row("41500", "1", ""), A::kWrite, "text of MSG_MODBUS_COUNT_MISMATCH", 0xB2, {}},
    };
    // Refusals cover a start of 70000 or empty, a count of 0 or 124, a non-numeric or out-of-range
    // value, and a value count that differs from the register count, including none.
    ExpectTyped(cases);
    // Only the two accepted cases log, one event each.
    EXPECT_EQ(English(), std::vector<std::string>(2, "Set VANTA Modbus Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(2, "设置VANTA Modbus成功!"));
}

TEST_F(AddressPage, TheReadRowShowsTheRegisterText) {
    view->Type(A::kSlaveEdit, "1");
    view->Type(A::kReadStartEdit, "41680");
    view->Type(A::kReadCountEdit, "3");
    Press(A::kRead);
    ASSERT_EQ(Sent(0xB3).size(), 1u);
    // The payload traces as slave 1, then 41680 = 0xA2D0 and count 3 = 0x0003, big-endian.
    EXPECT_EQ(Sent(0xB3)[0].payload, (Bytes{0x01, 0xA2, 0xD0, 0x00, 0x03}));
    // Each register value is followed by a space.
    EXPECT_EQ(view->GetText(A::kReadDataEdit), "1 0 0 ");
    EXPECT_EQ(English(), std::vector<std::string>{"Read VANTA Modbus Successfully!"});

    struct Case {
        const char* slave;
        const char* count;
        const char* message;
    } refusals[] = {{"0", "3", "text of IDC_STATIC_VANTA_ADDR is refused"},
                    {"248", "3", "text of IDC_STATIC_VANTA_ADDR is refused"},
                    {"1", "126", "text of IDC_STATIC_REG_LENG2 is refused"},
                    {"1", "0", "text of IDC_STATIC_REG_LENG2 is refused"}};
    // Slave 0 or 248 and count 0 or 126 are refused before sending, so only the first read ever
    // reached 0xB3.
    for (const auto& c : refusals) {
        view->Type(A::kSlaveEdit, c.slave);
        view->Type(A::kReadCountEdit, c.count);
        Press(A::kRead);
        EXPECT_EQ(Boxes().back(), c.message);
    }
    EXPECT_EQ(Sent(0xB3).size(), 1u);

    view->Type(A::kSlaveEdit, "9");  // nobody there
    view->Type(A::kReadCountEdit, "3");
    Press(A::kRead);
    EXPECT_EQ(English().back(), "Read VANTA Modbus unsuccessfully!");
    // A failed read leaves the previous text in the data edit.
    EXPECT_EQ(view->GetText(A::kReadDataEdit), "1 0 0 ");
}

// ---------------------------------------------------------------- options and restart

TEST_F(AddressPage, OptionsTravelInCheckBoxOrderAndReadBack) {
    // Fast acquisition and point table land at bytes 0 and 2. The other two boxes are zero, and 16
    // bytes of 0xFF follow.
    view->SetCheck(A::kFastAcquisition, kChecked);
    view->SetCheck(A::kPointTable, kChecked);
    Press(A::kSetOptions);
    ASSERT_EQ(Sent(0xB4).size(), 1u);
    Bytes expected = {1, 0, 1, 0};
    expected.insert(expected.end(), 16, 0xFF);
    EXPECT_EQ(Sent(0xB4)[0].payload, expected);

    // Reading {0, 1, 0, 1} back fixes the order: fast acquisition, timed upgrade, point table,
    // time-sync IP.
    link.sim.WithState<sim::ModbusState>([](sim::ModbusState& s) { s.options = {0, 1, 0, 1}; });
    Press(A::kReadOptions);
    EXPECT_EQ(view->GetCheck(A::kFastAcquisition), kUnchecked);
    EXPECT_EQ(view->GetCheck(A::kTimedUpgrade), kChecked);
    EXPECT_EQ(view->GetCheck(A::kPointTable), kUnchecked);
    EXPECT_EQ(view->GetCheck(A::kTimeSyncIp), kChecked);

    // A refused read on 0xB5 leaves the boxes as the last successful read set them.
    link.sim.InjectFault(0xB5, sim::Fault::Refuse(1));
    Press(A::kReadOptions);
    EXPECT_EQ(view->GetCheck(A::kTimeSyncIp), kChecked);
    EXPECT_EQ(English(), (std::vector<std::string>{"Set Successfully!", "Get Successfully!", "Get unsuccessfully!"}));
    EXPECT_EQ(Chinese().back(), "获取R失败!");
}

// Restart and both table writes change what the logger does at once: each
// asks first, naming what changes, with No the default. No sends, stores
// and logs nothing; Yes sends the request once.
TEST_F(AddressPage, RestartAndTableWritesAskFirst) {
    link.sim.SetRestartDelay(std::chrono::milliseconds(50));
    struct Case {
        const char* name;
        ControlId press;
        uint8_t function;
        const char* named;                // a part of the question that says what changes
        std::vector<std::string> events;  // after Yes
    };
    const Case cases[] = {
        {"one-key", A::kOneKey, 0x80, "Renumber the 2 inverters of the list 1 to 2", {" Successfully!"}},
        {"manual", A::kManualConfig, 0x80, "Write the list of 2 inverters", {" Successfully!"}},
        {"restart", A::kRestart, 0x99, "Restart the logger?", {"Restart Successfully!"}},  // last: the link drops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round restores A on 9 and B on 8 and clears requests and events, so the No press is
        // judged from a clean start.
        SetList({Record("A", 9), Record("B", 8)});
        link.sim.ClearRequests();
        app.ClearEvents();
        const size_t before = view->MessageBoxes().size();
        // The question is answered No before the press that raises it.
        view->AnswerMessageBoxes({kIdNo});
        Press(c.press);
        ASSERT_EQ(view->MessageBoxes().size(), before + 1);
        const test::RecordedMessageBox& question = view->MessageBoxes().back();
        EXPECT_EQ(question.buttons, MessageButtons::YesNoDefaultNo);
        EXPECT_NE(question.text.find(c.named), std::string::npos) << question.text;
        EXPECT_TRUE(Sent(c.function).empty());
        EXPECT_TRUE(English().empty());
        EXPECT_EQ(List()[0].modbusAddress, 9);  // not renumbered either

        // The same press answered Yes sends exactly one request and logs the listed events.
        view->AnswerMessageBoxes({kIdYes});
        Press(c.press);
        EXPECT_EQ(Sent(c.function).size(), 1u);
        EXPECT_EQ(English(), c.events);
    }
    // Restart runs last, so the last Chinese event is the restart's.
    EXPECT_EQ(Chinese().back(), "数采重启成功!");
}

// The question speaks the chosen language.
TEST_F(AddressPage, TheRestartQuestionIsChineseInChinese) {
    // The Chinese file carries no strings, so the question text checked below comes from the page,
    // not from the language file.
    test::WriteFile(program.File("Language/Chinese.ini"), "[Setting]\nLanguage=Chinese\n[String]\n");
    app.SelectLanguage("Chinese");
    view->AnswerMessageBoxes({kIdNo});
    Press(A::kRestart);
    ASSERT_EQ(view->MessageBoxes().size(), 1u);
    EXPECT_EQ(view->MessageBoxes()[0].text, "重启数采？连接将断开，数采恢复前不采集数据。");
    EXPECT_TRUE(Sent(0x99).empty());
}

}  // namespace
}  // namespace kelvora
