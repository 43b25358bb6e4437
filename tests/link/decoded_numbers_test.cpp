// Decoders keep, beside each text a page shows, the number it was made from:
// the text stays as it was, the number is the logger's value, exact where
// the text rounds it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "link/requests_environment.h"
#include "link/requests_lan.h"
#include "link/requests_meter.h"
#include "link/requests_modbus.h"
#include "link/requests_power.h"
#include "link/requests_remote.h"

namespace kelvora {
namespace {

// Builds the body of a logger answer for Decode: bytes 0x01 0x01, the function code, the payload,
// then Checksum16 of all of those, high byte first. For function 0xC2 with payload 00 01 02 58,
// the bytes sum to 0x011F, so 01 1F is appended.
Bytes Body(uint8_t function, const Bytes& payload) {
    Bytes body;
    // Three header bytes and two checksum bytes around the payload.
    body.reserve(payload.size() + 5);
    body.push_back(0x01);
    body.push_back(0x01);
    body.push_back(function);
    for (uint8_t b : payload) body.push_back(b);
    // The sum is taken before the checksum bytes are pushed, so it never covers itself; a wrong
    // sum here would make every Decode below fail.
    const uint16_t sum = Checksum16(body.data(), static_cast<long>(body.size()));
    body.push_back(static_cast<uint8_t>(sum >> 8));
    body.push_back(static_cast<uint8_t>(sum & 0xFF));
    return body;
}

// Copies the float's bytes with memcpy rather than casting pointers, which gives the single's bit
// pattern without undefined behaviour.
uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
// Writes the low `bytes` bytes of v, most significant first; 600 with 2 bytes gives 02 58, and
// higher bits are dropped.
void PutBe(Bytes& out, uint32_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
// Least significant byte first, as the remote-control answer expects; 300 with 2 bytes gives 2C
// 01.
void PutLe(Bytes& out, uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// The answers of the cases below.
Bytes RealTime(int32_t first, int32_t seventh, int32_t consumed, int32_t produced) {
    Bytes p;
    // Eleven big-endian 32-bit values; slot 3 is fixed at 12345, which the current case expects
    // back as "123.45".
    const int32_t v[11] = {first, 0, 0, 12345, 0, 0, seventh, 0, 0, consumed, produced};
    // Negative values go out as their two's-complement bytes through the unsigned cast.
    for (int32_t x : v) PutBe(p, static_cast<uint32_t>(x), 4);
    return p;
}
// One zero byte, then capacity, CT and the signed upper limit as big-endian 32-bit values.
Bytes Capacity(uint32_t capacity, uint32_t ct, int32_t limit) {
    Bytes p{0x00};
    PutBe(p, capacity, 4);
    PutBe(p, ct, 4);
    PutBe(p, static_cast<uint32_t>(limit), 4);
    return p;
}
// The 32-bit 10 comes back as the UK capacity "10"; the limit travels as a single's bits.
Bytes UkSafety(float limit) {
    Bytes p;
    PutBe(p, 10, 4);
    PutBe(p, BitsOf(limit), 4);
    p.push_back(0x03);
    p.push_back(0x01);
    return p;
}
// Only the first and last of the kQuantities singles are set; the rest are zero.
Bytes MeterValues(float first, float last) {
    Bytes p{meter::kGetValues};
    for (int i = 0; i < meter::kQuantities; ++i)
        PutBe(p, BitsOf(i == 0 ? first : i == meter::kQuantities - 1 ? last : 0.0f), 4);
    return p;
}
// All kQuantities 16-bit addresses come first, then all kQuantities 32-bit values, each run
// carrying a value only in its first slot.
Bytes MeterRegisters(uint16_t firstAddress, int32_t firstThousandths) {
    Bytes p{meter::kGetRegisters};
    for (int i = 0; i < meter::kQuantities; ++i) PutBe(p, i == 0 ? firstAddress : 0, 2);
    for (int i = 0; i < meter::kQuantities; ++i) PutBe(p, static_cast<uint32_t>(i == 0 ? firstThousandths : 0), 4);
    return p;
}
Bytes Remote(uint8_t subArray, uint16_t active, float percentTimesTen, float factor, float reactive) {
    Bytes p{subArray};
    PutLe(p, active, 2);
    PutLe(p, BitsOf(percentTimesTen), 4);
    PutLe(p, BitsOf(factor), 4);
    PutLe(p, BitsOf(reactive), 4);
    return p;
}
// The raw array must hold exactly kSensors values; slot 3 is 0xFFFF and slot 5 is 1234, which the
// cases below read as "no value" and "1.234".
Bytes Environment(uint16_t temperature, uint16_t wind) {
    Bytes p{environment::kGetValues};
    const uint16_t raw[environment::kSensors] = {100, wind, temperature, 0xFFFF, 0, 1234};
    for (uint16_t r : raw) PutBe(p, r, 2);
    return p;
}

struct Shown {
    std::string text;
    double number;
};
using Reader = std::function<Shown(TarnDataLog&)>;

struct Case {
    const char* what;
    uint8_t function;
    Bytes payload;
    Reader read;
    std::string text;  // as the page shows it, unchanged
    double number;     // NaN: no value
};

// Fetches the store's current value of T with Get on each call, so one reader lambda may call it
// twice.
template <class T>
T StoreOf(TarnDataLog& s) {
    return s.Store<T>().Get();
}

TEST(DecodedNumbers, EachTextHasTheNumberItWasMadeFromBesideIt) {
    // A named single makes the payload and the expected number share one value: 0.95f is about
    // 0.94999999, which differs from the double 0.95.
    const float pointNinetyFive = 0.95f;
    const Case cases[] = {
        {"CT",
         0x46,
         {0x02, 0x00, 0x01, 0x00, 0x00, 95},
         [](TarnDataLog& s) {
             // The expected number and text agree exactly, because this case loses nothing.
             return Shown{StoreOf<PowerData>(s).ctText, double(StoreOf<PowerData>(s).ct)};
         },
         "65536",
         65536},
        {"power factor",
         0x46,
         {0x02, 0x00, 0x01, 0x00, 0x00, 49},
         [](TarnDataLog& s) {
             return Shown{StoreOf<PowerData>(s).powerFactorText, StoreOf<PowerData>(s).powerFactor};
         },
         "-0.51",
         -0.51},
        {"feedback",
         0x48,
         {0xFF, 0xA1},
         [](TarnDataLog& s) {
             // 0xFF 0xA1 is -95 as a signed 16-bit value, and the expected -0.95 makes it
             // hundredths.
             return Shown{StoreOf<PowerData>(s).feedbackText, StoreOf<PowerData>(s).feedback};
         },
         "-0.95",
         -0.95},
        {"limit current, whole", 0xBE, UkSafety(16.0f),
         [](TarnDataLog& s) {
             // Even a whole limit is shown with six decimals.
             return Shown{StoreOf<PowerData>(s).limitCurrentText, StoreOf<PowerData>(s).limitCurrent};
         },
         "16.000000", 16.0},
        // Lossy: six decimals of a single; the number is the single itself.
        {"limit current, 1.23", 0xBE, UkSafety(1.23f),
         [](TarnDataLog& s) {
             return Shown{StoreOf<PowerData>(s).limitCurrentText, StoreOf<PowerData>(s).limitCurrent};
         },
         "1.230000", double(1.23f)},
        {"limit current, below a millionth", 0xBE, UkSafety(1e-7f),
         [](TarnDataLog& s) {
             // The text rounds 1e-7 to zero, while the number keeps the single.
             return Shown{StoreOf<PowerData>(s).limitCurrentText, StoreOf<PowerData>(s).limitCurrent};
         },
         "0.000000", double(1e-7f)},
        {"UK capacity", 0xBE, UkSafety(16.0f),
         [](TarnDataLog& s) {
             return Shown{StoreOf<PowerData>(s).capacityText, double(StoreOf<PowerData>(s).capacityKw)};
         },
         "10", 10},
        {"timeout",
         0xC2,
         {0x00, 0x01, 0x02, 0x58},
         [](TarnDataLog& s) {
             // 0x0258 is 600.
             return Shown{StoreOf<PowerData>(s).timeoutText, double(StoreOf<PowerData>(s).timeoutSeconds)};
         },
         "600",
         600},
        {"PT ratio",
         0xA9,
         {0xFF, 0xFF, 0xFF, 0xFB},
         [](TarnDataLog& s) {
             // 0xFFFFFFFB is -5 as a signed 32-bit value.
             return Shown{StoreOf<LanData>(s).ptRatioText, double(StoreOf<LanData>(s).ptRatio)};
         },
         "-5",
         -5},
        {"SCB box",
         0x24,
         {0x01, 7, 0x01, 9},
         [](TarnDataLog& s) {
             return Shown{StoreOf<LanData>(s).scbBoxText, double(StoreOf<LanData>(s).scbBox)};
         },
         "9",
         9},
        {"relay recovery",
         0xAB,
         {0x01, 0x02, 0xFF, 0xFE},
         [](TarnDataLog& s) {
             // 0xFFFE is -2 as a signed 16-bit value.
             return Shown{StoreOf<LanData>(s).relayRecoveryText, double(StoreOf<LanData>(s).relayRecovery)};
         },
         "-2",
         -2},
        {"real-time voltage", 0x0B, RealTime(2301, 0, 0, 0),
         [](TarnDataLog& s) {
             // The raw 2301 is expected back as 230.1, so this slot is in tenths.
             return Shown{s.Core().realTimeTexts[0], s.Core().realTimeValues[0]};
         },
         "230.1", 230.1},
        {"real-time current", 0x0B, RealTime(0, 0, 0, 0),
         [](TarnDataLog& s) {
             return Shown{s.Core().realTimeTexts[3], s.Core().realTimeValues[3]};
         },
         "123.45", 123.45},
        // Lossy: the text goes through a single, which cannot hold 100000001.
        {"real-time energy past a single", 0x0B, RealTime(0, 100000001, 0, 0),
         [](TarnDataLog& s) {
             // 100000001 as a single is 100000000, so the text reads 100000.000; the number keeps
             // the exact thousandths.
             return Shown{s.Core().realTimeTexts[6], s.Core().realTimeValues[6]};
         },
         "100000.000", 100000.001},
        {"real-time load", 0x0B, RealTime(0, 0, 1500, 4000),
         [](TarnDataLog& s) {
             // Slot 11 is not sent: consumed 1500 and produced 4000 are expected to give 2.5.
             return Shown{s.Core().realTimeTexts[11], s.Core().realTimeValues[11]};
         },
         "2.500", 2.5},
        {"real-time load below zero", 0x0B, RealTime(0, 0, 4000, 1500),
         [](TarnDataLog& s) {
             // With the two swapped, the result is held at zero, and the text then carries one
             // decimal rather than three.
             return Shown{s.Core().realTimeTexts[11], s.Core().realTimeValues[11]};
         },
         "0.0", 0},
        {"installed capacity", 0x43, Capacity(12345, 200, 5000),
         [](TarnDataLog& s) {
             // 12345 is read in thousandths as 12.345.
             return Shown{s.Core().capacityTexts[0], s.Core().capacityValues[0]};
         },
         "12.345", 12.345},
        {"capacity CT", 0x43, Capacity(12345, 200, 5000),
         [](TarnDataLog& s) {
             return Shown{s.Core().capacityTexts[1], s.Core().capacityValues[1]};
         },
         "200", 200},
        {"upper power limit past a single", 0x43, Capacity(0, 0, -100000001),
         [](TarnDataLog& s) {
             // The same single loss as the energy case, here below zero.
             return Shown{s.Core().capacityTexts[2], s.Core().capacityValues[2]};
         },
         "-100000.000", -100000.001},
        // Lossy: two and three decimals of singles.
        {"meter voltage", 0xBB, MeterValues(230.456f, 0),
         [](TarnDataLog& s) {
             // 230.456f shown to two decimals is 230.46; the number is the single widened to
             // double.
             return Shown{StoreOf<MeterData>(s).valueTexts[0], StoreOf<MeterData>(s).values[0]};
         },
         "230.46", double(230.456f)},
        {"meter factor", 0xBB, MeterValues(0, 0.79999f),
         [](TarnDataLog& s) {
             // 0.79999f shown to three decimals rounds up to 0.800.
             return Shown{StoreOf<MeterData>(s).valueTexts[meter::kQuantities - 1],
                          StoreOf<MeterData>(s).values[meter::kQuantities - 1]};
         },
         "0.800", double(0.79999f)},
        {"meter address", 0xBB, MeterRegisters(4096, 1500),
         [](TarnDataLog& s) {
             return Shown{StoreOf<MeterData>(s).addressTexts[0], double(StoreOf<MeterData>(s).addresses[0])};
         },
         "4096", 4096},
        // Lossy: one decimal of singles.
        {"remote percent", 0xB1, Remote(1, 300, 125.0f, pointNinetyFive, -20.25f),
         [](TarnDataLog& s) {
             // 125.0 is sent as the payload and 12.5 is expected back, so the value is read in
             // tenths of a percent.
             return Shown{StoreOf<RemoteControlData>(s).remoteControlTexts[2],
                          StoreOf<RemoteControlData>(s).remoteControlValues[2]};
         },
         "12.5", 12.5},
        {"remote power factor", 0xB1, Remote(1, 300, 125.0f, pointNinetyFive, -20.25f),
         [](TarnDataLog& s) {
             // Because 0.95f is slightly below 0.95, one decimal gives "0.9" and not "1.0".
             return Shown{StoreOf<RemoteControlData>(s).remoteControlTexts[3],
                          StoreOf<RemoteControlData>(s).remoteControlValues[3]};
         },
         "0.9", double(pointNinetyFive)},
        {"remote reactive power", 0xB1, Remote(1, 300, 125.0f, pointNinetyFive, -20.25f),
         [](TarnDataLog& s) {
             // -20.25 is exact in a single; only the one-decimal text loses the last digit.
             return Shown{StoreOf<RemoteControlData>(s).remoteControlTexts[4],
                          StoreOf<RemoteControlData>(s).remoteControlValues[4]};
         },
         "-20.2", -20.25},
        {"remote active power", 0xB1, Remote(1, 300, 125.0f, pointNinetyFive, -20.25f),
         [](TarnDataLog& s) {
             return Shown{StoreOf<RemoteControlData>(s).remoteControlTexts[1],
                          StoreOf<RemoteControlData>(s).remoteControlValues[1]};
         },
         "300", 300},
        {"frosty temperature", 0x49, Environment(0xFFCE, 270),
         [](TarnDataLog& s) {
             // 0xFFCE is -50 as a signed 16-bit value, and the expected -5.0 makes the temperature
             // tenths.
             return Shown{StoreOf<EnvironmentData>(s).environmentTexts[2],
                          StoreOf<EnvironmentData>(s).environmentValues[2]};
         },
         "-5.0", -5.0},
        {"wind direction", 0x49, Environment(0, 270),
         [](TarnDataLog& s) {
             return Shown{StoreOf<EnvironmentData>(s).environmentTexts[1],
                          StoreOf<EnvironmentData>(s).environmentValues[1]};
         },
         "270", 270},
        {"sensor without a value", 0x49, Environment(0, 270),
         [](TarnDataLog& s) {
             // A raw 0xFFFF yields an empty text and NaN rather than 65535.
             return Shown{StoreOf<EnvironmentData>(s).environmentTexts[3],
                          StoreOf<EnvironmentData>(s).environmentValues[3]};
         },
         "", std::nan("")},
        {"thousandths", 0x49, Environment(0, 270),
         [](TarnDataLog& s) {
             return Shown{StoreOf<EnvironmentData>(s).environmentTexts[5],
                          StoreOf<EnvironmentData>(s).environmentValues[5]};
         },
         "1.234", 1.234},
    };
    // Each case gets a fresh session, so no store holds values from an earlier case.
    for (const Case& c : cases) {
        TarnDataLog session;
        const Bytes body = Body(c.function, c.payload);
        // Decode returns 0 once the checksum and payload are accepted; ASSERT stops the test,
        // because the reader would otherwise see empty stores.
        ASSERT_EQ(session.Decode(body.data(), static_cast<uint16_t>(body.size())), 0) << c.what;
        const Shown shown = c.read(session);
        EXPECT_EQ(shown.text, c.text) << c.what;
        // NaN never compares equal, so the missing-value case is checked with isnan.
        if (std::isnan(c.number))
            EXPECT_TRUE(std::isnan(shown.number)) << c.what;
        else
            EXPECT_DOUBLE_EQ(shown.number, c.number) << c.what;
    }
}

TEST(DecodedNumbers, ModbusRegistersAreKeptAsNumbersBesideTheirText) {
    TarnDataLog session;
    // Slave and start echoed, the count (3), then the registers.
    const Bytes body = Body(0xB3, {0x01, 0x00, 0x10, 0x00, 0x03, 0xFF, 0xF6, 0x00, 0x00, 0x12, 0x34});
    ASSERT_EQ(session.Decode(body.data(), static_cast<uint16_t>(body.size())), 0);
    const ModbusData d = session.Store<ModbusData>().Get();
    // Each register is written in decimal followed by a space, including after the last one.
    EXPECT_EQ(d.registerText, "65526 0 4660 ");
    // Registers stay unsigned, so 0xFFF6 is kept as 65526 and not -10.
    EXPECT_EQ(d.registers, (std::vector<uint16_t>{65526, 0, 4660}));
}

// A failed decode leaves numbers as it leaves texts.
TEST(DecodedNumbers, AShortAnswerKeepsTheNumbersReadBefore) {
    TarnDataLog session;
    const Bytes good = Body(0xC2, {0x00, 0x01, 0x02, 0x58});
    ASSERT_EQ(session.Decode(good.data(), static_cast<uint16_t>(good.size())), 0);
    // One byte shorter than the good payload.
    const Bytes shortBody = Body(0xC2, {0x00, 0x01, 0x00});
    // Decode reports -1, and the values read before must survive it.
    EXPECT_EQ(session.Decode(shortBody.data(), static_cast<uint16_t>(shortBody.size())), -1);
    EXPECT_EQ(session.Store<PowerData>().Get().timeoutSeconds, 600);
    EXPECT_EQ(session.Store<PowerData>().Get().timeoutText, "600");
}

}  // namespace
}  // namespace kelvora
