// What a flaky logger may do to each kind of exchange, during the start-up
// and once connected. Every row checks that the exchange ends within its own
// wait, that a refused or broken exchange never counts as a success, that no
// thread is left blocked (an exchange right after ends within its wait) and
// that the session is connected again soon after the fault has passed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "link/TarnDataLog.h"
#include "log/diag_log.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using sim::Fault;

constexpr unsigned kWaitMs = 200;
// Room for scheduling on a loaded machine; a hang is what this catches.
constexpr auto kMargin = 500ms;
constexpr auto kRecovery = 3s;

LinkTiming MatrixTiming() {
    LinkTiming t = test::FastTiming();
    t.scanRetryMs = 30;
    t.discardWaitMs = 10;
    t.exchangeWaitMs = kWaitMs;
    t.realTimeWaitMs = kWaitMs;
    t.slowWaitMs = kWaitMs;
    t.pollPeriodMs = 30;
    t.recvIdleMs = kWaitMs;
    return t;
}

enum class Kind { kQuery, kSet, kClock, kIdentify, kPoll };
enum class Phase { kStartup, kConnected };
// What the exchange itself must return once connected.
enum class Expect { kFails, kSucceeds };

uint8_t FunctionOf(Kind kind) {
    switch (kind) {
        case Kind::kQuery:
            return 31;  // GetNetworkSettings
        case Kind::kSet:
            return 23;  // SendStartupRequest
        case Kind::kClock:
            return 5;
        case Kind::kIdentify:
            return 0;
        case Kind::kPoll:
            return 9;
    }
    return 0;
}

const char* NameOf(Kind kind) {
    static const char* const names[] = {"Query", "Set", "Clock", "Identify", "Poll"};
    return names[static_cast<int>(kind)];
}

struct FaultCase {
    std::string name;
    std::function<Fault()> make;
    Expect expect;
};

// A late answer of another request, as a logger sends it after a time-out:
// a refusal, so that taking it for the answer fails the exchange.
Bytes LateFrameOfAnotherRequest() { return sim::RefusalFrame(52); }

std::vector<FaultCase> Faults() {
    return {
        {"Refused", [] { return Fault::Refuse(1); }, Expect::kFails},
        {"BadChecksum", [] { return Fault::BadChecksum(1); }, Expect::kFails},
        {"NoAnswer", [] { return Fault::NoAnswer(1); }, Expect::kFails},
        {"AnsweredLate", [] { return Fault::Delay(kWaitMs + 150, 1); }, Expect::kFails},
        {"Closed", [] { return Fault::Close(1); }, Expect::kFails},
        {"Reset", [] { return Fault::Reset(1); }, Expect::kFails},
        {"Oversized", [] { return Fault::Oversized(3000, 1); }, Expect::kFails},
        {"CutAfter5Bytes", [] { return Fault::Truncated(5, 1); }, Expect::kFails},
        {"CutBeforeChecksum", [] { return Fault::Truncated(-1, 1); }, Expect::kFails},
        {"StaleFrameFirst", [] { return Fault::StaleFirst(LateFrameOfAnotherRequest(), 1); }, Expect::kSucceeds},
        {"ClosedAfterAnswer", [] { return Fault::CloseAfterReply(1); }, Expect::kSucceeds},
    };
}

struct Row {
    Kind kind;
    Phase phase;
    FaultCase fault;
};

std::string RowName(const Row& r) {
    return std::string(r.phase == Phase::kStartup ? "Startup" : "Connected") + NameOf(r.kind) + r.fault.name;
}

void PrintTo(const Row& r, std::ostream* os) { *os << RowName(r); }

std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (Phase phase : {Phase::kStartup, Phase::kConnected})
        for (Kind kind : {Kind::kQuery, Kind::kSet, Kind::kClock, Kind::kIdentify, Kind::kPoll})
            for (const FaultCase& f : Faults()) rows.push_back({kind, phase, f});
    return rows;
}

class FaultMatrix : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        diaglog::Redirect(dir.File("matrix.log"));
        ASSERT_EQ(logger.Start(), 0);
        session = std::make_unique<TarnDataLog>(MatrixTiming());
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
    }
    void TearDown() override {
        session->Shutdown();
        logger.Stop();
        diaglog::Redirect("");
    }
    bool Connected(std::chrono::milliseconds limit) {
        return test::WaitUntil([&] { return session->GetConnectionState() == kConnected; }, limit);
    }
    // Runs `exchange` and checks that it ended within `wait` plus the margin.
    int Timed(const std::function<int()>& exchange, unsigned waitMs, const char* what) {
        const auto start = Clock::now();
        const int r = exchange();
        const auto took = Clock::now() - start;
        EXPECT_LE(took, std::chrono::milliseconds(waitMs) + kMargin)
            << what << " took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        return r;
    }
    // No thread holds the link: an exchange ends within its wait, and the
    // session is connected again and answers.
    void ExpectRecovered() {
        Timed([&] { return session->GetLoggerVersion(); }, kWaitMs, "the exchange after the fault");
        ASSERT_TRUE(Connected(kRecovery)) << "not connected again";
        EXPECT_EQ(Timed([&] { return session->GetFirmwareVersion(); }, kWaitMs, "a read once connected"), 0);
        EXPECT_EQ(session->SerialNumber(), logger.Core().serial);
    }

    test::TempDir dir;
    sim::LoggerSimulator logger;
    std::unique_ptr<TarnDataLog> session;
};

TEST_P(FaultMatrix, EndsInTimeNeverPassesForSuccessAndRecovers) {
    const Row& row = GetParam();
    const uint8_t function = FunctionOf(row.kind);
    if (row.phase == Phase::kStartup) {
        logger.InjectFault(function, row.fault.make());
        session->StartScanThread();
        ASSERT_TRUE(Connected(kRecovery)) << "the start-up never recovered";
        ExpectRecovered();
        return;
    }

    session->StartScanThread();
    ASSERT_TRUE(Connected(kRecovery));
    // Let the start-up's last answers land before the fault goes in.
    ASSERT_EQ(session->GetLoggerVersion(), 0);
    logger.ClearRequests();
    logger.InjectFault(function, row.fault.make());
    const int expected = row.fault.expect == Expect::kSucceeds ? 0 : -1;
    switch (row.kind) {
        case Kind::kQuery:
            EXPECT_EQ(Timed([&] { return session->GetNetworkSettings(); }, kWaitMs, "query"), expected);
            break;
        case Kind::kSet:
            EXPECT_EQ(Timed([&] { return session->SendStartupRequest(); }, kWaitMs, "set request"), expected);
            break;
        case Kind::kClock:
            session->SetClockToSet(ClockValue{2026, 1, 2, 3, 4, 5, 6});
            EXPECT_EQ(Timed([&] { return session->SetLoggerTime(); }, kWaitMs, "clock setting"), expected);
            break;
        case Kind::kIdentify:
            // Identification belongs to connecting: connect again into the fault.
            Timed(
                [&] {
                    session->ResetConnection();
                    return 0;
                },
                0, "reset");
            ASSERT_TRUE(logger.WaitForRequests(1, kRecovery, function));
            break;
        case Kind::kPoll:
            // The keep-alive meets the fault, then polls on.
            ASSERT_TRUE(logger.WaitForRequests(2, kRecovery, function));
            break;
    }
    ExpectRecovered();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(Rows()),
                         [](const auto& row) { return RowName(row.param); });

}  // namespace
}  // namespace kelvora
