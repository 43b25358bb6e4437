/*
 * Checks the meter-configuration requests, which share one function byte 0xBB and pick their
 * action by the first payload byte: 01 sets the table, 02 reads the register table and 03 reads
 * the values. In replies, a first byte of 2 marks a register table and any other value marks a
 * values reply. Frame tests compare built frames byte for byte. Decoder tests feed checksummed
 * bodies into a fresh session's Decode and read the MeterData store. The loopback tests at the end
 * run the same calls against the simulator's meter state.
 */
#include "link/requests_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "support/hex.h"

namespace kelvora {
namespace {

using test::Hex;

// The same precision slot over and over: 88 zero bytes.
std::string Zeros(int n) {
    // Each zero carries its own leading space, so the result appends directly to a hex string that
    // does not end in one.
    std::string out;
    for (int i = 0; i < n; ++i) out += " 00";
    return out;
}

// Addresses 0x1000, 0x1002 … 0x102A fill all 22 slots. Only precision slots 0 and 3 are set, so
// the bytes after the addresses are 00 00 80 3F, two empty slots, 6F 12 83 3A, then 72 zeros for
// slots 4 to 21.
TEST(MeterRequests, FramesAreByteExact) {
    meter::Addresses addresses{};
    for (int i = 0; i < meter::kQuantities; ++i) addresses[i] = static_cast<uint16_t>(0x1000 + 2 * i);
    meter::PrecisionBlock block{};
    PutPrecision(block, 0, 1.0f);
    PutPrecision(block, 3, 0.001f);
    const char* kTable =
        "00 8A 01 01 BB 01 10 00 10 02 10 04 10 06 10 08 10 0A 10 0C 10 0E 10 10 10 12 10 14 10 16 10 18 10 1A 10 "
        "1C 10 1E 10 20 10 22 10 24 10 26 10 28 10 2A 00 00 80 3F 00 00 00 00 00 00 00 00 6F 12 83 3A";
    // A set frame is 140 bytes. Its length 0x8A = 138 covers 01 01, BB, the sub-command 01, 44
    // address bytes, 88 precision bytes and the two checksum bytes. With all-zero tables the
    // checksum is just 1+1+0xBB+1 = 0xBE.
    struct Case {
        const char* name;
        Bytes frame;
        std::string expected;
    } cases[] = {
        {"GetMeterRegisters", BuildGetMeterRegisters(), "00 06 01 01 BB 02 00 BF"},
        {"GetMeterConfig", BuildGetMeterConfig(), "00 06 01 01 BB 03 00 C0"},
        {"SetMeterConfig, 1.000 in slot 0 and 0.001 in slot 3", BuildSetMeterConfig(addresses, block),
         kTable + Zeros(72) + " 05 E9"},
        {"SetMeterConfig before any precision was chosen", BuildSetMeterConfig({}, {}),
         "00 8A 01 01 BB 01" + Zeros(44 + 88) + " 00 BE"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.frame), c.expected) << c.name;
    EXPECT_EQ(BuildSetMeterConfig(addresses, block).size(), 140u);
}

// PutPrecision stores the float low byte first at offset 4*slot, so slot 21 occupies bytes 84 to
// 87. Indexes 22 and -1 fall outside the 88-byte block and leave it untouched.
TEST(MeterRequests, PrecisionSlotsAreLittleEndianSingles) {
    struct Case {
        float factor;
        uint8_t bytes[4];
    } cases[] = {{1.0f, {0x00, 0x00, 0x80, 0x3F}},   {0.001f, {0x6F, 0x12, 0x83, 0x3A}},
                 {0.01f, {0x0A, 0xD7, 0x23, 0x3C}},  {0.1f, {0xCD, 0xCC, 0xCC, 0x3D}},
                 {10.0f, {0x00, 0x00, 0x20, 0x41}},  {100.0f, {0x00, 0x00, 0xC8, 0x42}},
                 {1000.0f, {0x00, 0x00, 0x7A, 0x44}}};
    for (const auto& c : cases) {
        meter::PrecisionBlock block{};
        PutPrecision(block, 21, c.factor);
        EXPECT_EQ(std::memcmp(&block[84], c.bytes, 4), 0) << c.factor;
        // Writing slot 21 must not change any of the 84 bytes before it.
        EXPECT_EQ(std::count(block.begin(), block.begin() + 84, 0), 84);
    }
    meter::PrecisionBlock untouched{};
    PutPrecision(untouched, 22, 1.0f);  // no such slot
    PutPrecision(untouched, -1, 1.0f);
    EXPECT_EQ(untouched, meter::PrecisionBlock{});
}

// A logger answer body (address through checksum) of 0xBB.
Bytes Body(const Bytes& payload) {
    // These bodies carry a real Checksum16 over the address, function and payload, appended high
    // byte first.
    Bytes body{0x01, 0x01, 0xBB};
    body.insert(body.end(), payload.begin(), payload.end());
    const uint16_t sum = Checksum16(body.data(), static_cast<long>(body.size()));
    body.push_back(static_cast<uint8_t>(sum >> 8));
    body.push_back(static_cast<uint8_t>(sum & 0xFF));
    return body;
}

// Most significant byte first, matching the reply's big-endian fields.
void PutBe32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// memcpy copies the float's bit pattern without reading the float through an integer pointer.
uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Decode wraps a payload in a checksummed 0xBB body and passes it to an unconnected session. Data
// returns what the decoder stored.
class MeterDecoder : public ::testing::Test {
protected:
    int Decode(const Bytes& payload) {
        const Bytes body = Body(payload);
        return session.Decode(body.data(), static_cast<uint16_t>(body.size()));
    }
    MeterData Data() { return session.Store<MeterData>().Get(); }
    TarnDataLog session;
};

// The table reply holds 22 big-endian 16-bit addresses, then 22 big-endian signed 32-bit
// precisions in thousandths, each printed divided by 1000 to three decimals. So 5 gives "0.005",
// -1000 gives "-1.000" and -1 gives "-0.001". Slot 21's address high byte is FF, giving 0xFF2A =
// 65322.
TEST_F(MeterDecoder, RegisterTableIsBigEndianAddressesAndThousandths) {
    const int32_t thousandths[meter::kQuantities] = {1000, 5,   1,    10, 100, 10000, 100000, 1000000, 0, -1000, 2500,
                                                     1000, 999, 1001, 1,  1,   1,     1,      1,       1, 1,     -1};
    Bytes p{0x02};
    for (int i = 0; i < meter::kQuantities; ++i) {
        p.push_back(static_cast<uint8_t>(i == 21 ? 0xFF : 0x00));
        p.push_back(static_cast<uint8_t>(2 * i));
    }
    for (int32_t t : thousandths) PutBe32(p, static_cast<uint32_t>(t));
    ASSERT_EQ(Decode(p), 0);
    const MeterData d = Data();
    struct Case {
        int i;
        const char* address;
        const char* precision;
    } cases[] = {{0, "0", "1.000"},   {1, "2", "0.005"},      {2, "4", "0.001"},    {3, "6", "0.010"},
                 {4, "8", "0.100"},   {5, "10", "10.000"},    {6, "12", "100.000"}, {7, "14", "1000.000"},
                 {8, "16", "0.000"},  {9, "18", "-1.000"},    {10, "20", "2.500"},  {12, "24", "0.999"},
                 {13, "26", "1.001"}, {21, "65322", "-0.001"}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.addressTexts[c.i], c.address) << c.i;
        EXPECT_EQ(d.precisionTexts[c.i], c.precision) << c.i;
    }
    EXPECT_TRUE(d.valueTexts[0].empty());  // a table read leaves the values alone
}

// A values reply holds 22 big-endian IEEE singles. Slots 0 to 2 print with two decimals and the
// rest with three, so 229.994 becomes "229.99", 12.5 becomes "12.500", and an unset slot shows
// "0.000".
TEST_F(MeterDecoder, ValuesAreBigEndianSinglesWithTwoDecimalsForTheVoltages) {
    float values[meter::kQuantities] = {};
    values[0] = 230.5f;
    values[1] = 229.994f;
    values[2] = -1.0f;
    values[3] = 12.5f;
    values[9] = 8531.25f;
    values[18] = 0.98f;
    values[21] = 1.0f;
    Bytes p{0x03};
    for (float v : values) PutBe32(p, Bits(v));
    ASSERT_EQ(Decode(p), 0);
    const MeterData d = Data();
    EXPECT_EQ(d.valueTexts[0], "230.50");
    EXPECT_EQ(d.valueTexts[1], "229.99");
    EXPECT_EQ(d.valueTexts[2], "-1.00");
    EXPECT_EQ(d.valueTexts[3], "12.500");
    EXPECT_EQ(d.valueTexts[4], "0.000");
    EXPECT_EQ(d.valueTexts[9], "8531.250");
    EXPECT_EQ(d.valueTexts[18], "0.980");
    EXPECT_EQ(d.valueTexts[21], "1.000");
    EXPECT_TRUE(d.addressTexts[0].empty());
    // Any first byte but 2 means values.
    p[0] = 0x07;
    p[1] = 0x3F, p[2] = 0xC0, p[3] = 0x00, p[4] = 0x00;  // 1.5
    ASSERT_EQ(Decode(p), 0);
    EXPECT_EQ(Data().valueTexts[0], "1.50");
}

// A full values reply (1 + 88 bytes) and a table reply (1 + 44 + 88 bytes, address 0 = 7) are
// loaded first. A payload one byte short of either length, or an empty one, then returns -1 and
// leaves both sets of texts as they were.
TEST_F(MeterDecoder, ShortAnswersFailAndKeepTheTexts) {
    Bytes values{0x03};
    for (int i = 0; i < meter::kQuantities; ++i) PutBe32(values, Bits(1.0f));
    ASSERT_EQ(Decode(values), 0);
    Bytes table{0x02};
    table.resize(1 + 44 + 88, 0x00);
    // Byte 2 is the low byte of address 0.
    table[2] = 0x07;
    ASSERT_EQ(Decode(table), 0);

    values.pop_back();  // one byte short of the 22nd value
    EXPECT_EQ(Decode(values), -1);
    table.pop_back();
    EXPECT_EQ(Decode(table), -1);
    EXPECT_EQ(Decode({}), -1);
    const MeterData d = Data();
    EXPECT_EQ(d.valueTexts[21], "1.000");
    EXPECT_EQ(d.addressTexts[0], "7");
}

// RegisterMeterDecoders adds exactly one entry. The complete table built from every registrar has
// no function claimed twice.
TEST(MeterDecoderTable, OneDecoderForTheFunction) {
    DecoderTable t;
    RegisterMeterDecoders(t);
    EXPECT_EQ(t.Entries().size(), 1u);
    EXPECT_NE(t.Find(fn::kMeterConfig), nullptr);
    EXPECT_NE(AllDecoders().Find(fn::kMeterConfig), nullptr);
    EXPECT_TRUE(BuildDecoderTable().Collisions().empty());
}

}  // namespace
}  // namespace kelvora

// ---- against the simulator over loopback
#include "sim/handlers_meter.h"
#include "support/fast_link.h"

namespace kelvora {
namespace {

// SetUp connects to the simulator over loopback, so each test starts with a live session.
class MeterSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link.Connect()); }
    TarnDataLog& S() { return *link.session; }
    MeterData Data() { return S().Store<MeterData>().Get(); }
    test::SimSession link;
};

// Even slots get 100 and odd slots 0.01, then slot 5 is overwritten with 0, showing that a later
// PutPrecision replaces a slot. The simulator must count exactly one table set.
TEST_F(MeterSession, TheTableSetReadsBack) {
    meter::Addresses addresses{};
    for (int i = 0; i < meter::kQuantities; ++i) addresses[i] = static_cast<uint16_t>(40000 + i);
    meter::PrecisionBlock block{};
    for (int i = 0; i < meter::kQuantities; ++i) PutPrecision(block, i, i % 2 ? 0.01f : 100.0f);
    PutPrecision(block, 5, 0.0f);
    ASSERT_EQ(SetMeterConfig(S(), addresses, block), 0);
    ASSERT_EQ(GetMeterRegisters(S()), 0);
    const MeterData d = Data();
    EXPECT_EQ(d.addressTexts[0], "40000");
    EXPECT_EQ(d.addressTexts[21], "40021");
    EXPECT_EQ(d.precisionTexts[0], "100.000");
    EXPECT_EQ(d.precisionTexts[1], "0.010");
    EXPECT_EQ(d.precisionTexts[5], "0.000");
    EXPECT_EQ(link.sim.State<sim::MeterState>().tableSets, 1);
}

// The checks use the simulator's own values: phase totals are sums, index 21 is index 9 over index
// 13, and each phase's index-10 value squared matches the sum of the squares of its index-6 and
// index-14 values to within 1.0.
TEST_F(MeterSession, ValuesAreAPlausibleThreePhaseReading) {
    ASSERT_EQ(GetMeterConfig(S()), 0);
    const MeterData d = Data();
    EXPECT_EQ(d.valueTexts[0], "230.50");
    EXPECT_EQ(d.valueTexts[3], "12.500");
    EXPECT_EQ(d.valueTexts[18], "0.980");
    // Totals are the sums of the phases; the total factor is P / S.
    const auto v = link.sim.State<sim::MeterState>().Values();
    EXPECT_NEAR(v[9], v[6] + v[7] + v[8], 0.01);
    EXPECT_NEAR(v[13], v[10] + v[11] + v[12], 0.01);
    EXPECT_NEAR(v[21], v[9] / v[13], 1e-6);
    for (int phase = 0; phase < 3; ++phase) {
        EXPECT_NEAR(v[10 + phase] * v[10 + phase], v[6 + phase] * v[6 + phase] + v[14 + phase] * v[14 + phase], 1.0);
        EXPECT_LT(v[6 + phase], v[10 + phase]);
    }
}

// One successful values read comes first. After 0xBB is refused, all three calls return -1 and the
// texts stay as that read left them. Addresses stay empty because no table was ever read.
TEST_F(MeterSession, RefusalsFailAndKeepTheTexts) {
    ASSERT_EQ(GetMeterConfig(S()), 0);
    link.sim.InjectFault(0xBB, sim::Fault::Refuse());
    EXPECT_EQ(GetMeterRegisters(S()), -1);
    EXPECT_EQ(GetMeterConfig(S()), -1);
    EXPECT_EQ(SetMeterConfig(S(), {}, {}), -1);
    EXPECT_EQ(Data().valueTexts[0], "230.50");
    EXPECT_TRUE(Data().addressTexts[0].empty());
}

}  // namespace
}  // namespace kelvora
