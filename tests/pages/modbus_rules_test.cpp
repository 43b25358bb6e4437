// Typed register values, the address table's rules and the register maps of
// the four register pages: the logic the Modbus pages share, without a page.
#include <gtest/gtest.h>

#include <set>

#include "pages/plant/modbus_register_maps.h"
#include "record/address_rules.h"
#include "record/modbus_values.h"

namespace kelvora {
namespace {

using namespace modbus_values;

// The cases show that surrounding spaces and a leading plus are accepted. Hex, fractions, trailing
// letters and anything outside 1 to 247 are refused.
TEST(ModbusValues, SlaveAddressesAreOneTo247) {
    struct Case {
        const char* text;
        int slave;  // -1: refused
    } cases[] = {{"1", 1},   {" 247 ", 247}, {"+12", 12}, {"0", -1},     {"248", -1}, {"256", -1},
                 {"-1", -1}, {"", -1},       {"abc", -1}, {"12abc", -1}, {"1.5", -1}, {"0x10", -1}};
    for (const auto& c : cases) {
        const auto v = SlaveAddress(c.text);
        // An empty result is shown as -1, so it can be compared with the table.
        EXPECT_EQ(v ? int{*v} : -1, c.slave) << '"' << c.text << '"';
    }
}

// Spaces and tabs both split, and a run of them counts as one break. Empty or blank text gives no
// words.
TEST(ModbusValues, DataTextsSplitAtRunsOfSpaces) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(SplitAtSpaces("1 2"), (Words{"1", "2"}));
    EXPECT_EQ(SplitAtSpaces("   1     2   "), (Words{"1", "2"}));
    EXPECT_EQ(SplitAtSpaces("-1\t65535"), (Words{"-1", "65535"}));
    EXPECT_TRUE(SplitAtSpaces("").empty());
    EXPECT_TRUE(SplitAtSpaces("    ").empty());
}

// The serial number is built from the address, so records stay apart. The ARM version is left
// empty unless one is given.
InverterAddressRecord Record(uint8_t address, std::optional<uint16_t> arm = std::nullopt) {
    InverterAddressRecord r;
    r.serialNumber = "HVI" + std::to_string(address);
    r.modbusAddress = address;
    r.armVersion = arm;
    return r;
}

// The addresses before the call play no part: duplicates and gaps both become 1, 2, 3 in list
// order. Other fields keep their values.
TEST(AddressRules, OneKeyRenumbersInListOrder) {
    std::vector<InverterAddressRecord> list = {Record(9, 5), Record(9, 5), Record(200, 5)};
    list[1].serialNumber = "second";
    address_rules::Renumber(list);
    EXPECT_EQ(list[0].modbusAddress, 1);
    EXPECT_EQ(list[1].modbusAddress, 2);
    EXPECT_EQ(list[2].modbusAddress, 3);
    EXPECT_EQ(list[1].serialNumber, "second");
    EXPECT_FALSE(address_rules::HasDuplicateAddress(list));
}

TEST(AddressRules, ConfigurableUnlessAnArmVersionIsBelowFour) {
    // These cases show that one known ARM version below 4 makes the list not configurable. A
    // logger version of 5 lifts this, while 0 and 2 do not. A record without a version is skipped,
    // and an empty list is configurable.
    struct Case {
        std::vector<std::optional<uint16_t>> arms;
        int loggerVersion;
        bool configurable;
    } cases[] = {
        {{3}, 0, false},
        {{3}, 5, true},
        {{5, 3, 6}, 0, false},
        {{4}, 0, true},
        {{5, 3}, 2, false},
        {{}, 0, true},
        {{std::nullopt}, 0, true},  // added by hand: no version yet, does not count
        {{std::nullopt, 2}, 0, false},
        {{0}, 0, false},
    };
    for (const auto& c : cases) {
        std::vector<InverterAddressRecord> list;
        // Addresses run 1, 2, 3 and so on, so duplicate addresses play no part in these cases.
        for (size_t i = 0; i < c.arms.size(); ++i) list.push_back(Record(static_cast<uint8_t>(i + 1), c.arms[i]));
        EXPECT_EQ(address_rules::Configurable(list, c.loggerVersion), c.configurable)
            << c.arms.size() << " records, logger " << c.loggerVersion;
    }
}

TEST(AddressRules, DuplicatesSerialsAndBoxNumbers) {
    EXPECT_TRUE(address_rules::HasDuplicateAddress({Record(1), Record(2), Record(1)}));
    EXPECT_FALSE(address_rules::HasDuplicateAddress({}));
    using address_rules::SerialProblem;
    EXPECT_EQ(address_rules::CheckSerial(""), SerialProblem::Empty);
    // Sixteen characters are taken and seventeen are too long.
    EXPECT_EQ(address_rules::CheckSerial("ABC1234567890123"), SerialProblem::None);
    EXPECT_EQ(address_rules::CheckSerial("ABC12345678901234"), SerialProblem::TooLong);
    std::vector<InverterAddressRecord> list = {Record(1), Record(2)};
    // One box number is set on every record in the list.
    address_rules::SetBoxNumber(list, 7);
    EXPECT_EQ(list[0].boxNumber, 7);
    EXPECT_EQ(list[1].boxNumber, 7);
}

TEST(ModbusMaps, EachPageCoversItsBlockInRegisterOrder) {
    for (const auto* map :
         {&modbus_maps::Part1(), &modbus_maps::Part2(), &modbus_maps::Part3(), &modbus_maps::Part4()}) {
        // The map has one field per register in its block, so Set can send the whole block in one
        // go.
        ASSERT_EQ(map->fields.size(), map->count) << map->tabText;
        std::set<ControlId> ids = {map->addressLabel, map->addressEdit, map->readButton, map->setButton};
        for (size_t i = 0; i < map->fields.size(); ++i) {
            EXPECT_EQ(map->fields[i].reg, map->start + i) << map->tabText;
            // The address, read and set controls and every field's edit and label must all be
            // distinct ids. insert fails on a repeat.
            EXPECT_TRUE(ids.insert(map->fields[i].edit).second) << map->tabText << " " << map->fields[i].edit;
            EXPECT_TRUE(ids.insert(map->fields[i].label).second) << map->tabText << " " << map->fields[i].label;
            // The caption starts with the register.
            EXPECT_EQ(std::string(map->fields[i].caption).substr(0, 5), std::to_string(map->fields[i].reg));
        }
    }
    // Only the reactive-power points of the QU curve are signed.
    for (size_t i = 0; i < 11; ++i)
        EXPECT_EQ(modbus_maps::Part2().fields[i].isSigned, i == 4 || i == 6 || i == 8 || i == 10) << i;
    for (const auto& f : modbus_maps::Part1().fields) EXPECT_FALSE(f.isSigned);
}

}  // namespace
}  // namespace kelvora
