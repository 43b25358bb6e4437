// Data answers whose last payload byte happens to be 0x15 are data; only an
// answer whose whole payload is the one byte 0x15 refuses a query. Each row
// is a query whose answer the simulator ends in 0x15 (sim/value_cases.h).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "link/requests_address.h"
#include "link/requests_environment.h"
#include "link/requests_meter.h"
#include "link/requests_modbus.h"
#include "link/requests_protocol.h"
#include "sim/value_cases.h"
#include "support/fast_link.h"

namespace kelvora {
namespace {

struct NakTailCase {
    const char* name;
    uint8_t function;
    std::function<int(TarnDataLog&)> query;
    // The decoded value that the answer's last bytes carry, as the session keeps it.
    std::function<std::string(TarnDataLog&)> decoded;
    const char* expected;
};

std::string Dotted(const std::array<uint8_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

const NakTailCase kCases[] = {
    {"meter values: the total power factor's low byte", 0xBB, GetMeterConfig,
     [](TarnDataLog& s) { return s.Store<MeterData>().Get().valueTexts[21]; }, "0.800"},
    {"meter table: the total power factor's precision, 0x115 thousandths", 0xBB, GetMeterRegisters,
     [](TarnDataLog& s) { return s.Store<MeterData>().Get().precisionTexts[21]; }, "0.277"},
    {"Modbus Part1: the grid waiting time 21 s", 0xB3,
     [](TarnDataLog& s) { return ReadModbusRegisters(s, 1, 41500, 31); },
     [](TarnDataLog& s) { return s.Store<ModbusData>().Get().table31[30]; }, "21"},
    {"Modbus: one register of 21", 0xB3, [](TarnDataLog& s) { return ReadModbusRegisters(s, 2, 41530, 1); },
     [](TarnDataLog& s) { return s.Store<ModbusData>().Get().single; }, "21"},
    {"inverter addresses: the last ARM version 21", 0x81, GetInverterAddressList,
     [](TarnDataLog& s) {
         const auto list = s.Store<AddressData>().Get().addressList;
         return list.empty() || !list.back().armVersion ? std::string() : std::to_string(*list.back().armVersion);
     },
     "21"},
    {"protocol page: agc2 ip starting with 21", 0x53, GetProtocolSettings,
     [](TarnDataLog& s) { return Dotted(s.Store<ProtocolSettings>().Get().addresses[2]); }, "21.16.1.30"},
    {"environment: the daily irradiation's low byte", 0x49, GetEnvironmentData,
     [](TarnDataLog& s) { return s.Store<EnvironmentData>().Get().environmentTexts[5]; }, "12.309"},
};

class AnswersEndingInNak : public ::testing::TestWithParam<NakTailCase> {
protected:
    void SetUp() override {
        sim::ApplyValueCase(link.sim, sim::ValueCase::kNakTail);
        sim::ApplyValueCase(link.sim, sim::ValueCase::kUnlistedPrecision);
        ASSERT_TRUE(link.Connect());
    }
    uint64_t Counted(LinkOutcome o) const { return link.session->CounterSnapshot().Answers(o); }
    test::SimSession link;
};

TEST_P(AnswersEndingInNak, DecodeAndOnlyABareStatusByteRefuses) {
    const NakTailCase& c = GetParam();
    TarnDataLog& s = *link.session;
    const uint64_t refusedBefore = Counted(LinkOutcome::kRefused);
    ASSERT_EQ(c.query(s), 0) << c.name;
    EXPECT_EQ(c.decoded(s), c.expected) << c.name;
    EXPECT_EQ(Counted(LinkOutcome::kRefused), refusedBefore) << c.name;

    // The logger's refusal: the one byte 0x15. The query fails, the value
    // stays, the link stays up and the refusal is counted.
    link.sim.InjectFault(c.function, sim::Fault::Refuse(1));
    EXPECT_EQ(c.query(s), -1) << c.name;
    EXPECT_EQ(c.decoded(s), c.expected) << c.name;
    EXPECT_EQ(Counted(LinkOutcome::kRefused), refusedBefore + 1) << c.name;
    EXPECT_EQ(link.sim.Connections(), 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Queries, AnswersEndingInNak, ::testing::ValuesIn(kCases));

// A status answer to a set request keeps its rule: 0x15 refuses, whatever
// the payload's length (the set road reads the byte before the checksum).
TEST(AnswersEndingInNakSet, ASetRequestIsStillRefusedByItsLastByte) {
    test::SimSession link;
    ASSERT_TRUE(link.Connect());
    link.sim.ReplaceHandler(0xBB, [](sim::HandlerContext& h) { h.ReplyPayload({0x01, 0x15}); });
    EXPECT_EQ(SetMeterConfig(*link.session, {}, {}), -1);
    link.sim.ReplaceHandler(0xBB, [](sim::HandlerContext& h) { h.ReplyPayload({0x01, 0x06}); });
    EXPECT_EQ(SetMeterConfig(*link.session, {}, {}), 0);
}

}  // namespace
}  // namespace kelvora
