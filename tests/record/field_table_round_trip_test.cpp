// The field table's round trip: a snapshot of one logger restored onto a
// factory-set logger of the same version sends exactly the frames the pages'
// own requests make of those values (the singles bit for bit), and leaves
// the second logger reading as the first did.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "link/function_codes.h"
#include "link/requests_meter.h"
#include "link/requests_power.h"
#include "record/snapshot.h"
#include "sim/value_cases.h"
#include "support/fast_link.h"

namespace kelvora {
namespace {

using record::Json;

constexpr const char* kSerial = "2406HV0000004242";

class FieldTableRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(FieldTableRoundTrip, ARestoreSendsThePagesFramesAndReadsBackAsTheSnapshot) {
    const int version = GetParam();
    // A logger with values a text would round: a limit current of 1.23 A
    // (a single), unlisted meter precisions, a timeout switched on.
    Json taken;
    meter::Addresses addresses{};
    meter::PrecisionBlock precisions{};
    {
        test::SimSession first(version);
        first.sim.SetSerial(kSerial);
        ASSERT_TRUE(first.Connect());
        ASSERT_EQ(SetUkSafety(*first.session, 7, 1.23f, power::kEnvironmentHigh), 0);
        ASSERT_EQ(SetCommTimeout(*first.session, 45, 1), 0);
        sim::ApplyValueCase(first.sim, sim::ValueCase::kUnlistedPrecision);
        taken = record::TakeSnapshot(*first.session);
        ASSERT_EQ(record::CheckSnapshot(taken), std::nullopt);
        const MeterData meter = first.session->Store<MeterData>().Get();
        addresses = meter.addresses;
        for (int i = 0; i < meter::kQuantities; ++i)
            PutPrecision(precisions, i, PrecisionFactor(meter.precisionThousandths[static_cast<size_t>(i)]));
    }
    EXPECT_DOUBLE_EQ(record::GroupValues(taken, "uk_safety")["limit_current"].get<double>(), double(1.23f));

    test::SimSession second(version);
    second.sim.SetSerial(kSerial);
    ASSERT_TRUE(second.Connect());
    std::vector<std::string> groups;
    for (const record::GroupSpec& g : record::Groups())
        // A version 5 logger does not answer the protocol page's query: that group's read failed.
        if (g.write && taken["groups"].contains(g.name) && taken["groups"][g.name]["ok"].get<bool>())
            groups.push_back(g.name);
    second.sim.ClearRequests();
    const auto outcomes = record::Restore(*second.session, taken, {groups, kSerial});
    for (const auto& o : outcomes) {
        const bool written = o.group == "uk_safety" || o.group == "comm_timeout" || o.group == "meter";
        EXPECT_EQ(o.status, written ? record::RestoreStatus::kVerified : record::RestoreStatus::kUnchanged)
            << o.group << ": " << o.detail;
    }

    // The set requests that went out, as the pages build them.
    std::vector<Bytes> sent;
    for (const auto& r : second.sim.Requests()) {
        const bool set = r.function == fn::kSetUkSafety || r.function == fn::kSetCommTimeout ||
                         (r.function == fn::kMeterConfig && !r.payload.empty() && r.payload[0] == meter::kSetTable);
        if (set) sent.push_back(BuildRequest(r.function, r.payload));
    }
    const std::vector<Bytes> expected = {
        BuildSetUkSafety(7, 1.23f, power::kEnvironmentHigh),
        BuildSetCommTimeout(45, 1),
        BuildSetMeterConfig(addresses, precisions),
    };
    EXPECT_EQ(sent, expected);

    // The second logger now reads as the first did.
    const Json again = record::TakeSnapshot(*second.session);
    const auto differences = record::Compare(taken, again);
    for (const auto& d : differences) ADD_FAILURE() << d.group << "." << d.field << ": " << d.a << " / " << d.b;
}

INSTANTIATE_TEST_SUITE_P(Versions, FieldTableRoundTrip, ::testing::Values(0, 1, 2, 5));

}  // namespace
}  // namespace kelvora
