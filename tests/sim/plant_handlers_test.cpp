// The simulated logger's meter table (0xBB) and environment sensors (0x49),
// spoken to byte by byte: answers in the logger's layout, and requests it
// refuses.
#include <gtest/gtest.h>

#include "sim/LoggerSimulator.h"
#include "sim/handlers_environment.h"
#include "sim/handlers_meter.h"
#include "sim/raw_client.h"
#include "sim/value_cases.h"

namespace kelvora::simtest {
namespace {

// Each test gets a freshly started simulator and a client connected to its port; a failed ASSERT
// in SetUp skips the test body.
class PlantHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, sim.Start());
        client = std::make_unique<RawClient>(sim.Port());
        ASSERT_TRUE(client->connected());
    }
    // The status byte of a set request's answer.
    uint8_t Status(uint8_t function, const Bytes& payload) {
        const Bytes answer = client->Exchange(function, payload);
        // An answer is two length bytes, the body, then a two-byte checksum, so the status is the
        // last body byte, third from the end. An empty answer from a failed exchange yields 0,
        // which matches neither 0x15 nor 0x06.
        return answer.size() >= 3 ? answer[answer.size() - 3] : 0;
    }
    sim::LoggerSimulator sim;
    std::unique_ptr<RawClient> client;
};

TEST_F(PlantHandlers, LiveSensorValuesInTheLoggersLayout) {
    // The leading 00 12 announces the 18 bytes that follow, giving 20 in all. Bytes 4 and 5 echo
    // the function 0x49 and the sub-command 03, and the last two are the checksum.
    EXPECT_EQ(HexOf(client->Exchange(0x49, {0x03})), "00 12 01 01 49 03 00 34 FF FF 01 09 01 A6 21 98 30 39 04 53");
}

TEST_F(PlantHandlers, MeterAnswersCarryTheirSubCommandAndAllQuantities) {
    const Bytes table = client->Exchange(0xBB, {0x02});
    // 2 length bytes, 3 header bytes (01 01 and the function), 1 sub-command, the 44- and 88-byte
    // sections, and a 2-byte checksum make 140 bytes.
    ASSERT_EQ(table.size(), 2u + 3 + 1 + 44 + 88 + 2);
    // Index 5 is the first payload byte, after the length at 0–1 and the header at 2–4.
    EXPECT_EQ(table[5], 0x02);
    EXPECT_TRUE(ChecksumValid(table));
    const Bytes values = client->Exchange(0xBB, {0x03});
    ASSERT_EQ(values.size(), 2u + 3 + 1 + 88 + 2);
    EXPECT_EQ(values[5], 0x03);
    // A big-endian IEEE single: exponent byte 0x86 gives 2^7, and the mantissa 1.80078125 times
    // 128 is 230.5.
    EXPECT_EQ(HexOf(Bytes(values.begin() + 6, values.begin() + 10)), "43 66 80 00");  // 230.5
    // Its last value is not a refusal byte, which would fail the query.
    EXPECT_NE(values[values.size() - 3], 0x15);
}

// Each value case puts its values where the answers carry them: the
// nak-tail answers end in a 0x15 that is data, never a one-byte refusal.
TEST_F(PlantHandlers, ValueCasesShapeTheAnswers) {
    // All three cases are applied before the first request, so every row below sees them combined.
    sim::ApplyValueCase(sim, sim::ValueCase::kNakTail);
    sim::ApplyValueCase(sim, sim::ValueCase::kBelowZero);
    sim::ApplyValueCase(sim, sim::ValueCase::kUnlistedPrecision);
    struct Case {
        const char* name;
        uint8_t function;
        Bytes payload;
        const char* tail;  // the answer's last payload bytes
    } cases[] = {
        {"meter values: total power factor", 0xBB, {0x03}, "3F 4C CC 15"},
        {"meter table: total power factor's precision", 0xBB, {0x02}, "00 00 01 15"},
        {"Modbus: 41530 of inverter 1", 0xB3, {0x01, 0xA2, 0x3A, 0x00, 0x01}, "00 01 00 15"},
        {"inverter addresses: the last ARM version", 0x81, {}, "00 15"},
        {"protocol: agc2 ip reversed", 0x53, {}, "1E 01 10 15"},
        {"environment: temperatures and daily irradiation", 0x49, {0x03}, "FF CE FF 85 21 98 30 15"},
    };
    for (const Case& c : cases) {
        const Bytes answer = client->Exchange(c.function, c.payload);
        // A one-byte refusal frame is 8 bytes (2+3+1+2), so more than 9 rules it out. This ASSERT
        // ends the whole test, not just this row.
        ASSERT_GT(answer.size(), 9u) << c.name;
        EXPECT_TRUE(ChecksumValid(answer)) << c.name;
        const std::string tail = c.tail;
        // Each byte is two hex digits plus a separating space, except the last. For example, "00
        // 15" (5 chars) is 2 bytes, and the 23-char environment tail is 8.
        const size_t n = (tail.size() + 1) / 3;
        // The slice ends just before the two checksum bytes.
        EXPECT_EQ(HexOf(Bytes(answer.end() - 2 - static_cast<long>(n), answer.end() - 2)), tail) << c.name;
    }
    // Besides the bytes on the wire, this checks the state the simulator holds after the cases
    // were applied.
    const auto table = sim.State<sim::MeterState>().precisionThousandths;
    EXPECT_EQ(table[3], 5);
}

TEST_F(PlantHandlers, MalformedRequestsAreRefusedAndChangeNothing) {
    // Sub-command 0x01, then the 44- and 88-byte sections, all zero: 133 bytes.
    Bytes goodTable(1 + 44 + 88, 0x00);
    goodTable[0] = 0x01;
    Bytes nanTable = goodTable;
    // A NaN bit pattern goes in the first four bytes of the 88-byte section.
    nanTable[1 + 44 + 0] = 0x00, nanTable[1 + 44 + 1] = 0x00, nanTable[1 + 44 + 2] = 0xC0, nanTable[1 + 44 + 3] = 0x7F;
    Bytes config(67, 0xFF);
    config[0] = 0x01;
    config[2] = 0x02;
    // Bytes 7 and 8 of each of six 4-byte entries starting at offset 7 are cleared. badEnable then
    // shows that byte 7 is checked as an enable value.
    for (size_t k = 0; k < 6; ++k) config[7 + 4 * k] = 0x00, config[8 + 4 * k] = 0x00;
    Bytes badMode = config;
    badMode[2] = 0x03;
    Bytes badEnable = config;
    badEnable[7] = 0x02;
    struct Case {
        const char* name;
        uint8_t function;
        Bytes payload;
        uint8_t status;
    } cases[] = {
        {"meter: no sub-command", 0xBB, {}, 0x15},
        {"meter: unknown sub-command", 0xBB, {0x04}, 0x15},
        {"meter: table one byte short", 0xBB, Bytes(goodTable.begin(), goodTable.end() - 1), 0x15},
        {"meter: NaN precision", 0xBB, nanTable, 0x15},
        {"meter: a read with more bytes", 0xBB, {0x02, 0x00}, 0x15},
        {"environment: mode 3", 0x49, badMode, 0x15},
        {"environment: enable 2", 0x49, badEnable, 0x15},
        {"environment: one byte short", 0x49, Bytes(config.begin(), config.end() - 1), 0x15},
        {"environment: reset with more bytes", 0x49, {0x02, 0x00}, 0x15},
        {"meter: a whole table", 0xBB, goodTable, 0x06},
        {"environment: a whole configuration", 0x49, config, 0x06},
    };
    // Only the last two rows are accepted; every other row must be refused.
    for (const auto& c : cases) EXPECT_EQ(Status(c.function, c.payload), c.status) << c.name;
    const auto meter = sim.State<sim::MeterState>();
    // The accepted all-zero table is sent after the NaN table and would overwrite it, so a count
    // of 1 is what proves the refused tables were never stored.
    EXPECT_EQ(meter.tableSets, 1);
    EXPECT_EQ(meter.precisionThousandths[0], 0);
    const auto environment = sim.State<sim::EnvironmentState>();
    EXPECT_EQ(environment.sets, 1);
    // The mode 2 written at config[2] is the only environment set that took effect.
    EXPECT_EQ(environment.mode, 2);
}

}  // namespace
}  // namespace kelvora::simtest
