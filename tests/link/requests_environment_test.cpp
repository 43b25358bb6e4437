/*
 * Exercises the environment-sensor requests of function 0x49. Set, reset and data frames are
 * compared byte for byte. Six raw 16-bit values are decoded into display texts, with rejected
 * answers keeping the stored values. The function has one registered decoder. Over loopback, a
 * configuration is checked to reach the simulator's state, reset to clear it, and live values to
 * arrive.
 */
#include "link/requests_environment.h"

#include <gtest/gtest.h>

#include <string>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "support/hex.h"

namespace kelvora {
namespace {

using test::Hex;

// A sensor built here is always enabled. Without an RTU address it carries environment::kUnused.
EnvironmentSensor Enabled(uint16_t address, float resolution, uint16_t rtu = environment::kUnused) {
    return EnvironmentSensor{true, address, resolution, rtu};
}

TEST(EnvironmentRequests, FramesAreByteExact) {
    EnvironmentConfig perSensor;
    perSensor.readFunctionCode = 3;
    perSensor.registerCount = 2;
    perSensor.sensors[0] = Enabled(0x0010, 0.1f, 1);
    perSensor.sensors[2] = Enabled(0x0102, 1.0f, 2);

    EnvironmentConfig oneAddress;
    oneAddress.commonRtuAddress = 5;
    oneAddress.mode = environment::kOneAddressForAll;
    oneAddress.readFunctionCode = 4;
    oneAddress.registerCount = 1;
    oneAddress.sensors[4] = Enabled(0x2000, 0.001f);

    // A resolution within 1e-7 of zero counts as none.
    EnvironmentConfig tiny;
    // This resolution is below the 1e-7 threshold, so its slot in the frame comes out as filler
    // rather than a value.
    tiny.sensors[0] = Enabled(0, 0.00000005f, 1);

    struct Case {
        const char* name;
        Bytes frame;
        const char* expected;
    } cases[] = {
        {"per sensor: wind speed at RTU 1, 0x10, 0.1; ambient at RTU 2, 0x102, 1; the others disabled",
         BuildSetEnvironmentConfig(perSensor),
         "00 48 01 01 49 01 FF 02 03 00 02 00 "
         "01 00 10 00 00 00 FF FF 01 00 02 01 00 00 FF FF 00 00 FF FF 00 00 FF FF "
         "CD CC CC 3D FF FF FF FF 00 00 80 3F FF FF FF FF FF FF FF FF FF FF FF FF "
         "01 00 FF FF 02 00 FF FF FF FF FF FF 24 AB"},
        {"one address: RTU 5, irradiance at 0x2000, 0.001", BuildSetEnvironmentConfig(oneAddress),
         "00 48 01 01 49 01 05 01 04 00 01 00 "
         "00 00 FF FF 00 00 FF FF 00 00 FF FF 00 00 FF FF 01 00 00 20 00 00 FF FF "
         "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 6F 12 83 3A FF FF FF FF "
         "FF FF FF FF FF FF FF FF FF FF FF FF 2B 8C"},
        {"ResetEnvironmentConfig", BuildResetEnvironmentConfig(), "00 06 01 01 49 02 00 4D"},
        {"GetEnvironmentData", BuildGetEnvironmentData(), "00 06 01 01 49 03 00 4E"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.frame), c.expected) << c.name;
    // Every set frame has the same fixed length, whichever sensors are enabled.
    EXPECT_EQ(BuildSetEnvironmentConfig(perSensor).size(), 74u);
    const Bytes t = BuildSetEnvironmentConfig(tiny);
    // The four bytes at offset 36 of the tiny configuration's frame are all FF, the same filler
    // that disabled slots carry.
    EXPECT_EQ(Hex(Bytes(t.begin() + 36, t.begin() + 40)), "FF FF FF FF");
}

// A logger answer body (address through checksum) of 0x49.
Bytes Body(const Bytes& payload, uint8_t function = 0x49) {
    Bytes body{0x01, 0x01, function};
    body.insert(body.end(), payload.begin(), payload.end());
    const uint16_t sum = Checksum16(body.data(), static_cast<long>(body.size()));
    body.push_back(static_cast<uint8_t>(sum >> 8));
    body.push_back(static_cast<uint8_t>(sum & 0xFF));
    return body;
}

// The session is not connected. Decode fills its EnvironmentData store, and Texts reads back the
// six display strings.
class EnvironmentDecoder : public ::testing::Test {
protected:
    int Decode(const Bytes& body) { return session.Decode(body.data(), static_cast<uint16_t>(body.size())); }
    std::array<std::string, environment::kSensors> Texts() {
        return session.Store<EnvironmentData>().Get().environmentTexts;
    }
    TarnDataLog session;
};

// The two temperatures are signed, the four other values unsigned; 0xFFFF
// is no value for all six, so -0.1 degrees cannot be told.
TEST_F(EnvironmentDecoder, SixValuesScaledTemperaturesSignedAndNoValueLeftEmpty) {
    struct Case {
        Bytes raw;  // twelve bytes, six values
        std::array<const char*, 6> texts;
    } cases[] = {
        {{0x00, 0xFA, 0x01, 0x68, 0x01, 0x09, 0x01, 0xA6, 0x21, 0x98, 0x12, 0x34},
         {"25.0", "360", "26.5", "42.2", "860.0", "4.660"}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {"", "", "", "", "", ""}},
        // -5.0 and -0.2 degrees; the same raw values elsewhere are large.
        {{0xFF, 0xCE, 0xFF, 0xCE, 0xFF, 0xCE, 0xFF, 0xFE, 0xFF, 0xCE, 0xFF, 0xCE},
         {"6548.6", "65486", "-5.0", "-0.2", "6548.6", "65.486"}},
        // The ends of the signed range, and zero.
        {{0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01, 0xFF, 0xFE},
         {"0.0", "0", "-3276.8", "3276.7", "0.1", "65.534"}},
    };
    for (const auto& c : cases) {
        // The payload starts with 0x03, the same byte that follows 0x49 in the GetEnvironmentData
        // request, and then the twelve value bytes.
        Bytes payload{0x03};
        payload.insert(payload.end(), c.raw.begin(), c.raw.end());
        ASSERT_EQ(Decode(Body(payload)), 0);
        const auto texts = Texts();
        for (int k = 0; k < environment::kSensors; ++k) EXPECT_EQ(texts[k], c.texts[k]) << k;
    }
}

TEST_F(EnvironmentDecoder, AnswersWithoutTheHeaderOrCutShortFailAndKeepTheValues) {
    const Bytes good{0x03, 0x00, 0x34, 0x00, 0xB4, 0x01, 0x09, 0x01, 0xA6, 0x21, 0x98, 0x30, 0x39};
    ASSERT_EQ(Decode(Body(good)), 0);
    const auto before = Texts();
    EXPECT_EQ(before[0], "5.2");
    EXPECT_EQ(before[5], "12.345");

    Bytes foreign = Body(good);
    // The changed first byte removes the 01 01 49 header; since the checksum was computed before
    // the change, it no longer matches either.
    foreign[0] = 0x02;  // no 01 01 49 anywhere
    EXPECT_EQ(Decode(foreign), -1);
    // Dropping the last byte leaves the sixth value half-present, which fails the decode rather
    // than showing a partial value.
    Bytes shortAnswer(good.begin(), good.end() - 1);  // half the sixth value
    EXPECT_EQ(Decode(Body(shortAnswer)), -1);
    EXPECT_EQ(Texts(), before);
}

TEST(EnvironmentDecoderTable, OneDecoderForTheFunction) {
    DecoderTable t;
    RegisterEnvironmentDecoders(t);
    // A fresh table gets exactly one entry from the environment registration, and the shared
    // AllDecoders table has a decoder for fn::kEnvironment.
    EXPECT_EQ(t.Entries().size(), 1u);
    EXPECT_NE(AllDecoders().Find(fn::kEnvironment), nullptr);
}

}  // namespace
}  // namespace kelvora

// ---- against the simulator over loopback
#include "sim/handlers_environment.h"
#include "support/fast_link.h"

namespace kelvora {
namespace {

class EnvironmentSession : public ::testing::Test {
protected:
    // The test support's SimSession connects a session to the simulator over loopback; the test
    // runs only if that succeeds.
    void SetUp() override { ASSERT_TRUE(link.Connect()); }
    TarnDataLog& S() { return *link.session; }
    test::SimSession link;
};

// A default configuration with only the second sensor enabled. The simulator records the
// per-sensor mode (2) and a common RTU address of 0xFF, meaning none was set.
TEST_F(EnvironmentSession, ConfigurationReachesTheLoggerAndResetClearsIt) {
    EnvironmentConfig config;
    config.readFunctionCode = 3;
    config.registerCount = 1;
    config.sensors[1] = Enabled(0x0020, 0.1f, 7);
    ASSERT_EQ(SetEnvironmentConfig(S(), config), 0);
    sim::EnvironmentState s = link.sim.State<sim::EnvironmentState>();
    EXPECT_TRUE(s.configured);
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(s.commonRtuAddress, 0xFF);
    EXPECT_EQ(s.readFunctionCode, 3);
    EXPECT_EQ(s.registerCount, 1);
    EXPECT_TRUE(s.sensors[1].enabled);
    EXPECT_EQ(s.sensors[1].registerAddress, 0x0020);
    EXPECT_EQ(s.sensors[1].rtuAddress, 7);
    // The resolution reaches the simulator as the four bytes of the float exactly as sent.
    EXPECT_EQ(s.sensors[1].resolution, (std::array<uint8_t, 4>{0xCD, 0xCC, 0xCC, 0x3D}));
    EXPECT_EQ(s.sensors[0], sim::EnvironmentState::Sensor{});

    // After the reset the simulator is unconfigured, has counted one reset, and the sensor set
    // earlier is back to its default.
    ASSERT_EQ(ResetEnvironmentConfig(S()), 0);
    s = link.sim.State<sim::EnvironmentState>();
    EXPECT_FALSE(s.configured);
    EXPECT_EQ(s.resets, 1);
    EXPECT_EQ(s.sensors[1], sim::EnvironmentState::Sensor{});
}

TEST_F(EnvironmentSession, LiveValuesHaveOneSensorWithout) {
    ASSERT_EQ(GetEnvironmentData(S()), 0);
    const auto texts = S().Store<EnvironmentData>().Get().environmentTexts;
    // The simulator's second sensor has no value, so its text is empty while the other five are
    // filled.
    EXPECT_EQ(texts, (std::array<std::string, 6>{"5.2", "", "26.5", "42.2", "860.0", "12.345"}));
    link.sim.InjectFault(0x49, sim::Fault::BadChecksum());
    // A corrupted answer fails the get, and the texts from the good answer stay in the store.
    EXPECT_EQ(GetEnvironmentData(S()), -1);
    EXPECT_EQ(S().Store<EnvironmentData>().Get().environmentTexts, texts);
}

}  // namespace
}  // namespace kelvora
