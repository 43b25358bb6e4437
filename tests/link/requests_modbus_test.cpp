// Register pass-through (0xB2 / 0xB3): frames, the decoding of a read into
// the register text and the four layout tables, and the round trip through
// the simulator.
#include "link/requests_modbus.h"

#include <gtest/gtest.h>

#include <string>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "sim/handlers_modbus.h"
#include "support/fast_link.h"
#include "support/hex.h"

namespace kelvora {
namespace {

using test::Hex;

// A read payload is the slave byte, then the big-endian start and count. A write has no slave
// byte: just start, count and the words. In the first case 41500 = 0xA21C and 31 = 0x1F, and the
// checksum is 1+1+0xB3+0x01+0xA2+0x1C+0x1F = 403 = 0x0193.
TEST(ModbusRequests, FramesAreByteExact) {
    struct Case {
        const char* name;
        Bytes frame;
        const char* expected;
    } cases[] = {
        {"read 1/41500/31", BuildReadModbusRegisters(1, 41500, 31), "00 0A 01 01 B3 01 A2 1C 00 1F 01 93"},
        {"read 247/41327/1", BuildReadModbusRegisters(247, 41327, 1), "00 0A 01 01 B3 F7 A1 6F 00 01 02 BD"},
        {"write 41327=1", BuildWriteModbusRegisters(41327, {1}), "00 0B 01 01 B2 A1 6F 00 01 00 01 01 C6"},
        // -1 travels as its two's complement.
        {"write 41654=-1,7", BuildWriteModbusRegisters(41654, {0xFFFF, 7}),
         "00 0D 01 01 B2 A2 B6 00 02 FF FF 00 07 04 13"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.frame), c.expected) << c.name;
}

// A logger response body (address through checksum) for `function`.
Bytes Body(uint8_t function, const Bytes& payload) {
    // The address 01 01, the function and the payload are followed by the Checksum16 of everything
    // so far, high byte first.
    Bytes body;
    body.reserve(payload.size() + 5);
    body.push_back(0x01);
    body.push_back(0x01);
    body.push_back(function);
    for (uint8_t b : payload) body.push_back(b);
    const uint16_t sum = Checksum16(body.data(), static_cast<long>(body.size()));
    body.push_back(static_cast<uint8_t>(sum >> 8));
    body.push_back(static_cast<uint8_t>(sum & 0xFF));
    return body;
}

// An 0xB3 answer: slave and start echoed, the count, the registers.
Bytes ReadAnswer(const std::vector<uint16_t>& words, int statedCount = -1) {
    // A negative statedCount makes the count match the words carried. A non-negative one lets a
    // test state a count that disagrees with the payload.
    const auto n = static_cast<uint16_t>(statedCount < 0 ? words.size() : static_cast<size_t>(statedCount));
    // Slave 1 and start 0xA21C = 41500 are echoed before the count.
    Bytes payload{0x01, 0xA2, 0x1C};
    PutU16(payload, n);
    for (uint16_t w : words) PutU16(payload, w);
    return Body(0xB3, payload);
}

class ModbusDecoding : public ::testing::Test {
protected:
    // Decode hands a whole 0xB3 body to an unconnected session, whose decoder fills ModbusData.
    int Decode(const Bytes& body) { return session.Decode(body.data(), static_cast<uint16_t>(body.size())); }
    ModbusData Data() { return session.Store<ModbusData>().Get(); }
    // Tables filled with a mark, to see which ones a read touches.
    void MarkTables() {
        // Marking every table with "old" lets a test see which one a read overwrote and which it
        // left alone.
        session.Store<ModbusData>().Update([](ModbusData& d) {
            d.table31.fill("old");
            d.table11.fill("old");
            d.table12.fill("old");
            d.single = "old";
        });
    }
    // Consecutive values starting at first, wrapping as uint16_t.
    static std::vector<uint16_t> Sequence(size_t n, uint16_t first = 1) {
        std::vector<uint16_t> w(n);
        for (size_t i = 0; i < n; ++i) w[i] = static_cast<uint16_t>(first + i);
        return w;
    }
    TarnDataLog session;
};

// Count 11 fills table11, where positions 4, 6, 8 and 10 are read as signed (0xFFF6 gives "-10")
// and the rest as unsigned ("65526"). The other tables and single keep "old".
TEST_F(ModbusDecoding, ElevenRegistersAreSignedAtFourSixEightTen) {
    MarkTables();
    std::vector<uint16_t> words(11, 0xFFF6);  // -10 as a signed word
    ASSERT_EQ(Decode(ReadAnswer(words)), 0);
    const ModbusData d = Data();
    for (size_t i = 0; i < 11; ++i) {
        const bool isSigned = i == 4 || i == 6 || i == 8 || i == 10;
        EXPECT_EQ(d.table11[i], isSigned ? "-10" : "65526") << i;
    }
    EXPECT_EQ(d.lastCount, 11);
    // The register text always shows unsigned values.
    EXPECT_EQ(d.registerText.substr(0, 12), "65526 65526 ");
    EXPECT_EQ(d.table31[0], "old");
    EXPECT_EQ(d.table12[0], "old");
    EXPECT_EQ(d.single, "old");
}

// Count 12 fills table12 with no signed positions, so 0xFFF6 at index 4 stays 65526.
TEST_F(ModbusDecoding, TwelveRegistersAreUnsignedEverywhere) {
    MarkTables();
    std::vector<uint16_t> words = Sequence(12);
    words[4] = 0xFFF6;
    ASSERT_EQ(Decode(ReadAnswer(words)), 0);
    const ModbusData d = Data();
    EXPECT_EQ(d.table12[4], "65526");
    EXPECT_EQ(d.table12[0], "1");
    EXPECT_EQ(d.table12[11], "12");
    EXPECT_EQ(d.table11[4], "old");
}

// Counts 31, 11, 12 and 1 each own a table, with single for count 1. A read of another of these
// lengths leaves the other tables, and registerText ends every value with a space.
TEST_F(ModbusDecoding, EachBlockLengthFillsItsOwnTable) {
    MarkTables();
    ASSERT_EQ(Decode(ReadAnswer(Sequence(31, 100))), 0);
    EXPECT_EQ(Data().table31[0], "100");
    EXPECT_EQ(Data().table31[30], "130");
    ASSERT_EQ(Decode(ReadAnswer({65535})), 0);
    EXPECT_EQ(Data().single, "65535");
    EXPECT_EQ(Data().registerText, "65535 ");
    EXPECT_EQ(Data().table31[30], "130");  // kept by a read of another length
    EXPECT_EQ(Data().lastCount, 1);
}

// A count with no table of its own, including zero, updates only registerText and lastCount. Zero
// words give an empty text.
TEST_F(ModbusDecoding, OtherCountsChangeOnlyTheRegisterText) {
    MarkTables();
    ASSERT_EQ(Decode(ReadAnswer({1, 2, 3})), 0);
    EXPECT_EQ(Data().registerText, "1 2 3 ");
    EXPECT_EQ(Data().lastCount, 3);
    ASSERT_EQ(Decode(ReadAnswer({})), 0);
    const ModbusData d = Data();
    EXPECT_EQ(d.registerText, "");
    EXPECT_EQ(d.lastCount, 0);
    EXPECT_EQ(d.table31[0], "old");
    EXPECT_EQ(d.table11[0], "old");
    EXPECT_EQ(d.table12[0], "old");
    EXPECT_EQ(d.single, "old");
}

// A stated count above the words carried, a count cut to one byte, or no payload at all returns
// -1. Nothing changes: the text, the count and the marked tables stay as set before.
TEST_F(ModbusDecoding, ACountBeyondTheRegistersCarriedIsMalformed) {
    ASSERT_EQ(Decode(ReadAnswer({7, 8})), 0);
    MarkTables();
    struct Case {
        const char* name;
        Bytes body;
    } cases[] = {
        {"count 31, 30 carried", ReadAnswer(Sequence(30), 31)},
        {"count 1, none carried", ReadAnswer({}, 1)},
        {"count cut short", Body(0xB3, {0x01, 0xA2, 0x1C, 0x00})},
        {"no payload", Body(0xB3, {})},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.body), -1) << c.name;
    const ModbusData d = Data();
    EXPECT_EQ(d.registerText, "7 8 ");
    EXPECT_EQ(d.lastCount, 2);
    EXPECT_EQ(d.table31[0], "old");
}

// Only 0xB3 is registered and 0xB2 has no entry. The full table has no function claimed twice.
TEST(ModbusDecoderTable, OnlyTheReadHasADecoder) {
    EXPECT_NE(AllDecoders().Find(0xB3), nullptr);
    EXPECT_EQ(AllDecoders().Find(0xB2), nullptr);
    EXPECT_TRUE(BuildDecoderTable().Collisions().empty());
}

// ---- against the simulator over loopback

class ModbusSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link.Connect()); }
    TarnDataLog& S() { return *link.session; }
    ModbusData Data() { return S().Store<ModbusData>().Get(); }
    test::SimSession link;
};

// Inverter 1's register at index 1 starts at 2530. All 31 values are written back with only that
// index changed; the write frame has no slave byte, yet inverter 2 still reads 2530. The simulator
// must count a single write.
TEST_F(ModbusSession, AWrittenValueReadsBackFromTheSameInverter) {
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41500, 31), 0);
    EXPECT_EQ(Data().table31[1], "2530");
    std::vector<uint16_t> values;
    // The stored texts are turned back into words, so the write repeats every unchanged register.
    for (const std::string& t : Data().table31) values.push_back(static_cast<uint16_t>(std::stoi(t)));
    values[1] = 2600;
    ASSERT_EQ(WriteModbusRegisters(S(), 41500, values), 0);
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41500, 31), 0);
    EXPECT_EQ(Data().table31[1], "2600");
    // The other inverters keep their own registers.
    ASSERT_EQ(ReadModbusRegisters(S(), 2, 41500, 31), 0);
    EXPECT_EQ(Data().table31[1], "2530");
    EXPECT_EQ(link.sim.WithState<sim::ModbusState>([](sim::ModbusState& s) { return s.writes; }), 1);
}

// 41654 is position 4 of the 11-register block at 41650, so writing -250 as its 16-bit two's
// complement shows up in table11[4].
TEST_F(ModbusSession, CurveBlocksCarryTheirSignedPoints) {
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41650, 11), 0);
    for (size_t i : {4, 6, 8, 10}) EXPECT_EQ(Data().table11[i].front(), '-') << i;
    ASSERT_EQ(WriteModbusRegisters(S(), 41654, {static_cast<uint16_t>(-250)}), 0);
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41650, 11), 0);
    EXPECT_EQ(Data().table11[4], "-250");
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41680, 12), 0);
    EXPECT_EQ(Data().table12[3], "2300");
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41327, 1), 0);
    EXPECT_EQ(Data().single, "0");
}

// Slave 9 has no inverter, and a count of 126 is above the Modbus read maximum of 125. Both fail
// and leave the stored texts unchanged.
TEST_F(ModbusSession, RefusedReadsAndWritesFailAndKeepTheTables) {
    ASSERT_EQ(ReadModbusRegisters(S(), 1, 41500, 31), 0);
    const ModbusData before = Data();
    EXPECT_EQ(ReadModbusRegisters(S(), 9, 41500, 31), -1);  // no inverter at 9
    EXPECT_EQ(ReadModbusRegisters(S(), 1, 41500, 126), -1);
    EXPECT_EQ(Data().registerText, before.registerText);
    EXPECT_EQ(Data().table31, before.table31);

    // Writes the Modbus limits refuse are not even sent.
    link.sim.ClearRequests();
    // Zero words and 124 words fall outside the 1 to 123 registers that a Modbus multiple-register
    // write allows, so they return -1 and send no request. 123 words succeed.
    EXPECT_EQ(WriteModbusRegisters(S(), 41500, {}), -1);
    EXPECT_EQ(WriteModbusRegisters(S(), 41500, std::vector<uint16_t>(124, 1)), -1);
    EXPECT_TRUE(link.RequestsOf(0xB2).empty());
    EXPECT_EQ(WriteModbusRegisters(S(), 41500, std::vector<uint16_t>(123, 1)), 0);
}

}  // namespace
}  // namespace kelvora
