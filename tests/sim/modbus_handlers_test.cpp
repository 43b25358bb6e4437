// The logger's side of the address table, the acquisition options, the
// register pass-through and the restart, byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "sim/LoggerSimulator.h"
#include "sim/handlers_modbus.h"
#include "sim/raw_client.h"

namespace kelvora::simtest {
namespace {

using namespace std::chrono_literals;
using sim::LoggerSimulator;
using sim::ModbusState;

class ModbusHandlers : public ::testing::Test {
protected:
    // Each test gets its own running simulator, so state set by one test is not seen by the next.
    void SetUp() override { ASSERT_EQ(0, sim.Start()); }
    std::unique_ptr<RawClient> Connect() {
        auto client = std::make_unique<RawClient>(sim.Port());
        EXPECT_TRUE(client->connected());
        return client;
    }
    // Zero-fills to the 16 bytes a record holds; callers pass at most 16 characters.
    static Bytes Serial(const std::string& s) {
        Bytes b(16, 0);
        std::copy(s.begin(), s.end(), b.begin());
        return b;
    }
    // 0x80 payload: count, box, then serial and address per record.
    static Bytes ListPayload(uint8_t box, const std::vector<std::pair<std::string, uint8_t>>& records) {
        // The count byte is taken from records.size(), so callers keep the list below 256 records.
        Bytes p{static_cast<uint8_t>(records.size()), box};
        for (const auto& [serial, address] : records) {
            for (uint8_t b : Serial(serial)) p.push_back(b);
            p.push_back(address);
        }
        return p;
    }
    LoggerSimulator sim;
};

TEST_F(ModbusHandlers, AnswersInTheLoggersLayouts) {
    auto client = Connect();
    struct Case {
        const char* name;
        uint8_t function;
        Bytes payload;
        const char* answer;
    } cases[] = {
        {"export switch of slave 1", 0xB3, Hex("01 A1 6F 00 01"), "00 0C 01 01 B3 01 A1 6F 00 01 00 00 01 C7"},
        {"options", 0xB5, {}, "00 09 01 01 B5 00 00 01 00 00 B8"},
        {"unknown slave", 0xB3, Hex("09 A1 6F 00 01"), "00 06 01 01 B3 15 00 CA"},
        {"read of 126", 0xB3, Hex("01 A1 6F 00 7E"), "00 06 01 01 B3 15 00 CA"},
        {"read of none", 0xB3, Hex("01 A1 6F 00 00"), "00 06 01 01 B3 15 00 CA"},
        {"count without its values", 0xB2, Hex("A1 6F 00 02 00 01"), "00 06 01 01 B2 15 00 C9"},
        {"write of none", 0xB2, Hex("A1 6F 00 00"), "00 06 01 01 B2 15 00 C9"},
        {"two inverters on one address", 0x80, ListPayload(1, {{"A", 4}, {"B", 4}}), "00 06 01 01 80 15 00 97"},
        {"address 248", 0x80, ListPayload(1, {{"A", 248}}), "00 06 01 01 80 15 00 97"},
        {"option byte 2", 0xB4, Hex("02 00 00 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"),
         "00 06 01 01 B4 15 00 CB"},
    };
    // All cases share one connection. 0xB3 payloads are slave, register and count; 0xB2 payloads
    // are register, count and values with no slave byte. Each refusal is the six-byte 0x15 frame.
    for (const auto& c : cases) EXPECT_EQ(HexOf(client->Exchange(c.function, c.payload)), c.answer) << c.name;
}

TEST_F(ModbusHandlers, TheFactoryTableAndItsRegisters) {
    auto client = Connect();
    const Bytes list = client->Exchange(0x81);
    ASSERT_TRUE(ChecksumValid(list));
    // Two length bytes, three header bytes, count and box, three 21-byte records, then two
    // checksum bytes.
    ASSERT_EQ(list.size(), 2u + 3 + 2 + 3 * 21 + 2);
    EXPECT_EQ(list[5], 3);  // records
    EXPECT_EQ(list[6], 1);  // box number
    // The first record's serial runs from byte 7 to 22, its address sits at byte 23, and bytes 26
    // and 27 hold its ARM version.
    EXPECT_EQ(Bytes(list.begin() + 7, list.begin() + 23), Serial("HVI2301A00000001"));
    EXPECT_EQ(list[23], 1);                  // address
    EXPECT_GE(list[26] << 8 | list[27], 4);  // ARM version: configurable

    // QU curve of slave 2: its reactive points are negative.
    const Bytes qu = client->Exchange(0xB3, Hex("02 A2 B2 00 0B"));
    // The answer echoes the five request bytes, then gives 11 two-byte registers.
    ASSERT_EQ(qu.size(), 2u + 3 + 5 + 22 + 2);
    // qu[10 + 2 * i] is the high byte of register i; 0x80 or more marks a negative value in two's
    // complement.
    for (size_t i : {4, 6, 8, 10}) EXPECT_GE(qu[10 + 2 * i], 0x80) << i;
    for (size_t i : {0, 1, 2, 3, 5, 7, 9}) EXPECT_LT(qu[10 + 2 * i], 0x80) << i;
}

TEST_F(ModbusHandlers, WritesGoToTheInverterReadLast) {
    auto client = Connect();
    EXPECT_EQ(HexOf(client->Exchange(0xB3, Hex("02 A1 6F 00 01"))), "00 0C 01 01 B3 02 A1 6F 00 01 00 00 01 C8");
    // The write has no slave byte, so it goes to slave 2, read just before; slave 1 still reads 0,
    // and writes counts the single write.
    EXPECT_EQ(HexOf(client->Exchange(0xB2, Hex("A1 6F 00 01 00 01"))), "00 06 01 01 B2 06 00 BA");
    EXPECT_EQ(HexOf(client->Exchange(0xB3, Hex("02 A1 6F 00 01"))), "00 0C 01 01 B3 02 A1 6F 00 01 00 01 01 C9");
    EXPECT_EQ(HexOf(client->Exchange(0xB3, Hex("01 A1 6F 00 01"))), "00 0C 01 01 B3 01 A1 6F 00 01 00 00 01 C7");
    EXPECT_EQ(sim.State<ModbusState>().writes, 1);
}

TEST_F(ModbusHandlers, RenumberingMovesEachInverterWithItsRegisters) {
    // Sets register 41327, the 0xA16F read below, in the bank of address 3 before the table is
    // renumbered.
    sim.WithState<ModbusState>([](ModbusState& s) { s.BankAt(3)->at(41327) = 1; });
    auto client = Connect();
    // The third inverter becomes address 1, the first address 3.
    const Bytes set = client->Exchange(
        0x80, ListPayload(2, {{"HVI2301A00000003", 1}, {"HVI2301A00000002", 2}, {"HVI2301A00000001", 3}}));
    EXPECT_EQ(HexOf(set), "00 06 01 01 80 06 00 88");
    EXPECT_EQ(HexOf(client->Exchange(0xB3, Hex("01 A1 6F 00 01"))), "00 0C 01 01 B3 01 A1 6F 00 01 00 01 01 C8");
    // The state is read into a local copy after the renumbering has been acknowledged.
    const ModbusState s = sim.State<ModbusState>();
    EXPECT_EQ(s.boxNumber, 2);
    EXPECT_EQ(s.addressList[0].serial, "HVI2301A00000003");
    // The status list follows the table, each inverter keeping its state.
    const auto inverters = sim.Core().inverters;
    ASSERT_EQ(inverters.size(), 3u);
    EXPECT_EQ(inverters[0].serial, "HVI2301A00000003");
    EXPECT_EQ(inverters[0].status, 0);
    EXPECT_EQ(inverters[2].status, 1);
}

TEST_F(ModbusHandlers, RestartAnswersThenStaysAwayForItsDelay) {
    // During the delay the listener refuses connections; the loop polls Restarting for up to 10 s
    // before reconnecting on the same port.
    sim.SetRestartDelay(300ms);
    auto client = Connect();
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ("00 06 01 01 99 06 00 A1", HexOf(client->Exchange(0x99)));
    Bytes rest;
    EXPECT_EQ(ReadEnd::kClosed, client->Read(1, &rest));
    EXPECT_TRUE(sim.Restarting());
    EXPECT_FALSE(RawClient(sim.Port()).connected());  // refused while booting
    // Back on the same port once the delay has passed.
    const auto limit = sent + 10s;
    while (sim.Restarting() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
    auto again = Connect();
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(again->Exchange(0x09)));
}

TEST(ModbusHandlerTable, EveryCodeOfThePagesIsAnswered) {
    const sim::HandlerTable table = sim::BuildHandlerTable();
    EXPECT_TRUE(table.Duplicates().empty()) << HexOf(table.Duplicates());
    // Find must return a handler for each of these codes.
    for (uint8_t code : {0x80, 0x81, 0xB2, 0xB3, 0xB4, 0xB5}) EXPECT_NE(table.Find(code, 0), nullptr) << int(code);
}

}  // namespace
}  // namespace kelvora::simtest
