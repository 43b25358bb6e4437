/*
 * Drives a TarnDataLog session against a LoggerSimulator over loopback to check its connection
 * life cycle: the start-up request sequence of each logger version, when the state turns
 * connected, keep-alive polling, and how refusals, checksum errors, silence, stale and oversized
 * answers affect the link and how exchanges from several threads share it. The Session fixture
 * sends the diagnostic log to a temporary file, starts the simulator and prints the log when a
 * test fails; Connect builds the session and starts its scan thread, which connects and runs the
 * start-up by itself. The last tests call Decode on hand-built bodies without a logger and check
 * CountedLock, the reentrant lock that orders exchanges.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "log/diag_log.h"
#include "platform/codepage.h"
#include "platform/ui_dispatcher.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using sim::Fault;
using sim::LoggerSimulator;

using test::FastTiming;
using test::WaitUntil;
using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
    // Elapsed time since start, in whole milliseconds.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Work posted for the user-interface thread waits here until the test runs it.
class QueueDispatcher : public UiDispatcher {
public:
    // Queues the work under the mutex instead of running it, so the test decides when posted work
    // runs.
    void Post(std::function<void()> work) override {
        std::lock_guard<std::mutex> g(mutex_);
        queue_.push_back(std::move(work));
    }
    // Runs queued work until the queue is empty, including anything the work itself posts; the
    // mutex is released before each call so the work can Post without deadlocking. Returns how
    // many items ran.
    int Pump() {
        int count = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (queue_.empty()) return count;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
            ++count;
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        diaglog::Redirect(dir.File("session.log"));
        ASSERT_EQ(logger.Start(), 0);
    }
    void TearDown() override {
        // session is null when a test never connected; otherwise it is shut down while the
        // simulator is still running.
        if (session) session->Shutdown();
        logger.Stop();
        diaglog::Redirect("");
        // The log is printed only on failure, to show what the session did.
        if (HasFailure()) std::cerr << "diagnostic log:\n" << LogText();
    }
    void Connect(int version = 0, LinkTiming timing = FastTiming()) {
        // The simulator's version is set before the session exists, because the start-up sequence
        // depends on the version the logger reports.
        logger.SetVersion(version);
        session = std::make_unique<TarnDataLog>(timing);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
    }
    // Connected means: the logger identified itself and answered the start-up.
    void ConnectAndWait(int version = 0) {
        Connect(version);
        ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    }

    // The diagnostic log is stored as UTF-16LE; converting it lets the tests search it with
    // std::string::find.
    std::string LogText() { return platform::Utf16LeToUtf8(test::ReadFile(dir.File("session.log"))); }
    // A session whose keep-alive stays out of the test's way.
    void ConnectWithoutPolls(LinkTiming timing = FastTiming()) {
        // 600000 ms puts the first keep-alive poll beyond any test's run, so no poll can take an
        // answer meant for the test.
        timing.pollPeriodMs = 600000;
        Connect(0, timing);
        ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    }

    test::TempDir dir;
    LoggerSimulator logger;
    std::unique_ptr<TarnDataLog> session;
};

TEST(LinkTiming, DefaultsAreTheLoggersRealTimes) {
    const LinkTiming t;
    EXPECT_EQ(t.scanRetryMs, 3000u);
    EXPECT_EQ(t.discardWaitMs, 2000u);
    EXPECT_EQ(t.exchangeWaitMs, 5000u);
    EXPECT_EQ(t.realTimeWaitMs, 15000u);
    EXPECT_EQ(t.slowWaitMs, 120000u);
    EXPECT_EQ(t.pollPeriodMs, 5000u);
    // A link is rebuilt after maxFailedPolls polls in a row go unanswered, as the silent-logger
    // test below shows.
    EXPECT_EQ(t.maxFailedPolls, 12);
    EXPECT_EQ(t.recvIdleMs, 5000u);
}

struct StartupCase {
    int version;
    std::vector<uint8_t> functions;  // in order, up to the first keep-alive poll
};

class SessionStartup : public Session, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(SessionStartup, SendsTheVersionsSequenceAndLearnsTheLogger) {
    const StartupCase& c = GetParam();
    Connect(c.version);
    // Waits for one request beyond the start-up so that the first keep-alive, function 9, is
    // included; the resize cuts off anything later.
    ASSERT_TRUE(logger.WaitForRequests(c.functions.size() + 1, 5s));
    std::vector<uint8_t> seen = logger.RequestedFunctions();
    seen.resize(c.functions.size() + 1);
    std::vector<uint8_t> expected = c.functions;
    expected.push_back(9);  // then the keep-alive poll
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    EXPECT_EQ(session->LoggerVersion(), c.version);
    EXPECT_EQ(session->SerialNumber(), logger.Core().serial);
    // Only versions 0, 2 and 5 read the firmware and set the clock during their start-up; their
    // sequences below hold 18 and 5.
    bool firmwareRead = c.version <= 2 || c.version == 5;
    EXPECT_EQ(session->FirmwareVersion(), firmwareRead ? logger.Core().firmware : std::string());
    EXPECT_TRUE(session->versionQueried);
    bool clockSet = c.version <= 2 || c.version == 5;
    EXPECT_EQ(logger.Clock().has_value(), clockSet);
    EXPECT_TRUE(session->timeSynced);  // other versions count it as done
}

// Each sequence opens with 9, 67 and 52; V0 and V5 share the longest one, V1 and V3 skip the clock
// and firmware requests, and V2 ends at 15.
INSTANTIATE_TEST_SUITE_P(Versions, SessionStartup,
                         ::testing::Values(StartupCase{0, {9, 67, 52, 0, 5, 18, 23, 31, 24, 8, 30, 11}},
                                           StartupCase{1, {9, 67, 52, 97, 104, 99}},
                                           StartupCase{2, {9, 67, 52, 0, 5, 18, 15}},
                                           StartupCase{3, {9, 67, 52, 97, 0}},
                                           StartupCase{5, {9, 67, 52, 0, 5, 18, 23, 31, 24, 8, 30, 11}}),
                         [](const auto& param) { return "V" + std::to_string(param.param.version); });

TEST_F(Session, StartupDecodesNetworkSwitchesAndRealTimeData) {
    logger.WithState<sim::CoreState>([](sim::CoreState& s) {
        s.ip = {10, 1, 2, 3};
        // These raw switch values must turn on DHCP, ARCB, RCR and the kW display in the decoded
        // CoreData.
        s.switches = {1, 1, 2, 2};
        s.exportMode = 9;
    });
    ConnectAndWait(0);
    CoreData d = session->Core();
    EXPECT_EQ(d.networkTexts[0], "10.1.2.3");
    EXPECT_TRUE(d.dhcpEnabled);
    EXPECT_TRUE(d.arcbEnabled);
    EXPECT_TRUE(d.rcrEnabled);
    EXPECT_TRUE(d.powerInKw);
    // The expected real-time and capacity texts come from the simulator's default data.
    EXPECT_EQ(d.realTimeTexts[0], "230.1");
    EXPECT_EQ(d.realTimeTexts[3], "12.50");
    EXPECT_EQ(d.realTimeTexts[9], "1.200");
    EXPECT_EQ(d.realTimeTexts[11], "8.635");
    EXPECT_EQ(d.capacityTexts[0], "30.000");
    EXPECT_EQ(d.capacityTexts[1], "100");
    EXPECT_EQ(d.capacityTexts[2], "27.000");
}

// Connected as soon as the start-up was answered, without waiting for a poll;
// a start-up that went partly unanswered waits for the keep-alive's answer.
TEST_F(Session, StateTurnsConnectedWhenTheStartupIsAnswered) {
    LinkTiming timing = FastTiming();
    timing.pollPeriodMs = 600000;
    // The 150 ms delay on function 0 keeps the start-up running long enough to see the state still
    // disconnected after four requests.
    logger.InjectFault(0, Fault::Delay(150, 1));  // hold the start-up inside Identify
    Connect(0, timing);
    ASSERT_TRUE(logger.WaitForRequests(4, 5s));  // 9, 67, 52, 0
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    EXPECT_EQ(logger.Connections(), 1);
    // 11 is the last request of the V0 start-up; with polls pushed out, the connected state came
    // from the start-up alone.
    EXPECT_EQ(logger.RequestedFunctions().back(), 11);  // no poll came
    // A successful connect resets the attempt counter.
    EXPECT_EQ(session->ConnectAttempt(), 0);
}

TEST_F(Session, AStartupLeftUnansweredLeavesTheVerdictToTheKeepAlive) {
    LinkTiming timing = FastTiming();
    timing.pollPeriodMs = 600;
    // One unanswered 24 leaves the start-up incomplete, so only a keep-alive answer may mark the
    // link connected; the 600 ms poll period lets that happen within the wait.
    logger.InjectFault(24, Fault::NoAnswer(1));
    Connect(0, timing);
    ASSERT_TRUE(logger.WaitForRequests(1, 5s, 11));  // the start-up ran to its end
    // The pause shows the state did not turn connected when the start-up ended.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    // The start-up's own version query and then the keep-alive's.
    EXPECT_TRUE(logger.WaitForRequests(2, 1s, 9)) << "connected only by a keep-alive answer";
}

TEST_F(Session, ConnectionAttemptsAreCountedUntilTheLinkIsUp) {
    const uint16_t port = logger.Port();
    // With the simulator stopped, each connect is refused and counted.
    logger.Stop();
    session = std::make_unique<TarnDataLog>(FastTiming());
    session->SetIpAddress("127.0.0.1");
    session->SetPort(port);
    session->StartScanThread();
    ASSERT_TRUE(WaitUntil([&] { return session->ConnectAttempt() >= 3; }));
    // Restarting on the same port lets the scan thread's next attempt succeed.
    ASSERT_EQ(logger.Start(port), 0);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    EXPECT_EQ(session->ConnectAttempt(), 0);
}

TEST_F(Session, ASilentLoggerIsNoticedAfterTwelveFailedPollsAndTheLinkIsRebuilt) {
    LinkTiming timing = FastTiming();
    // Both waits cut to 200 ms, so twelve unanswered polls take only a few seconds.
    timing.exchangeWaitMs = timing.recvIdleMs = 200;  // twelve silent polls, quickly
    Connect(0, timing);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    logger.ClearRequests();
    // Exactly twelve polls in a row go unanswered; after the twelfth the session rebuilds the
    // link, and the poll on the new link is answered.
    logger.InjectFault(9, Fault::NoAnswer(12));
    ASSERT_TRUE(logger.WaitForRequests(12, 15s, 9));
    EXPECT_EQ(logger.Connections(), 1);  // eleven failures keep the link
    ASSERT_TRUE(logger.WaitForConnections(2, 10s));
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }, 10s));
}

TEST_F(Session, FailuresOfSetRequestsResetButQueryChecksumErrorsKeepTheLink) {
    ConnectAndWait(0);
    // A checksum error on query 31 fails that call but keeps the connection.
    logger.InjectFault(31, Fault::BadChecksum(1));
    EXPECT_EQ(session->GetNetworkSettings(), -1);
    EXPECT_EQ(logger.Connections(), 1);
    EXPECT_EQ(session->GetConnectionState(), kConnected);

    logger.InjectFault(23, Fault::BadChecksum(1));
    // The same error on set request 23 resets the link: the state drops at once and a second
    // connection follows.
    EXPECT_EQ(session->SendStartupRequest(), -1);
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    ASSERT_TRUE(logger.WaitForConnections(2, 5s));
}

TEST_F(Session, ARefusalFailsButNeverResets) {
    ConnectAndWait(0);
    // Refusals of a set and of a query both fail the call but leave the single connection
    // standing.
    logger.InjectFault(23, Fault::Refuse(1));
    EXPECT_EQ(session->SendStartupRequest(), -1);
    logger.InjectFault(31, Fault::Refuse(1));
    EXPECT_EQ(session->GetNetworkSettings(), -1);
    EXPECT_EQ(session->GetConnectionState(), kConnected);
    EXPECT_EQ(logger.Connections(), 1);
}

TEST_F(Session, StatusByteRulesOfSetAndClockRequests) {
    ConnectAndWait(0);
    struct Case {
        uint8_t function;
        uint8_t status;
        int expected;
    };
    // Request 23 accepts status 06, 01 and 03 and rejects 15; the clock request 5 accepts 01 and
    // 03 but rejects 06.
    for (Case c : {Case{23, 0x06, 0}, Case{23, 0x01, 0}, Case{23, 0x03, 0}, Case{23, 0x15, -1}, Case{5, 0x01, 0},
                   Case{5, 0x03, 0}, Case{5, 0x06, -1}}) {
        // The handler answers with the status byte alone and replaces the simulator's usual
        // handling of that function for the rest of the test.
        logger.ReplaceHandler(c.function, [s = c.status](sim::HandlerContext& h) { h.ReplyStatus(s); });
        // SetLoggerTime sends function 5 and SendStartupRequest sends 23.
        int r = c.function == 5 ? session->SetLoggerTime() : session->SendStartupRequest();
        EXPECT_EQ(r, c.expected) << int(c.function) << " status " << int(c.status);
    }
    EXPECT_EQ(logger.Connections(), 1);  // none of these resets
}

TEST_F(Session, SetLoggerTimeSendsTheChosenClockAndOtherVersionsFail) {
    ConnectAndWait(0);
    session->SetClockToSet(ClockValue{2026, 12, 0, 13, 9, 5, 7});
    EXPECT_EQ(session->SetLoggerTime(), 0);
    // The year arrives as its last two digits; the other six fields pass unchanged.
    EXPECT_EQ(logger.Clock(), (std::array<uint8_t, 7>{26, 12, 0, 13, 9, 5, 7}));
    // With the version set to 3, SetLoggerTime fails but SyncLoggerTime returns 0, counting the
    // sync as done as the start-up test expects.
    session->UpdateCore([](CoreData& d) { d.loggerVersion = 3; });
    EXPECT_NE(session->SetLoggerTime(), 0);
    EXPECT_EQ(session->SyncLoggerTime(), 0);
}

TEST_F(Session, DrainInputDiscardsALateFrameSoTheNextQueryReadsItsOwnAnswer) {
    // No keep-alive poll may take the late frame first: the poll is pushed out
    // of the test and the state is set as a poll would set it.
    LinkTiming timing = FastTiming();
    timing.pollPeriodMs = 600000;
    Connect(0, timing);
    // Waits for the whole twelve-request V0 start-up and for the scan thread to end, then sets the
    // state a poll would have set.
    ASSERT_TRUE(logger.WaitForRequests(12, 5s));
    ASSERT_TRUE(WaitUntil([&] { return !session->ScanThreadRunning(); }));
    session->SetConnectionState(kConnected);
    logger.WithState<sim::CoreState>([](sim::CoreState& s) { s.ip = {10, 9, 9, 9}; });
    // The logger sends an old acknowledgement before the answer: the query reads
    // the stale frame and the real answer is left waiting in the socket.
    logger.InjectFault(31, Fault::StaleFirst({}, 1));
    EXPECT_EQ(session->GetNetworkSettings(), -1);
    // Drain only takes what has arrived: let the late answer land first.
    ASSERT_EQ(session->Client().WaitReadable(session->Client().Handle(), 2000), 0);
    // GetLoggerVersion drains the late network answer before sending and reads its own answer; the
    // network text keeps its default 192.168.1.200.
    EXPECT_EQ(session->GetLoggerVersion(), 0);
    EXPECT_EQ(session->Core().networkTexts[0], "192.168.1.200");  // the late answer was dropped
    EXPECT_EQ(session->GetNetworkSettings(), 0);
    EXPECT_EQ(session->Core().networkTexts[0], "10.9.9.9");
}

// A length the system cannot hold leaves the body unread: the stream is lost
// and the link is built again, usable at once.
TEST_F(Session, MalformedLengthsFailTheExchangeAndTheLinkIsUsableAfterwards) {
    ConnectAndWait(0);
    for (int function : {31, 23}) {
        const int before = logger.Connections();
        // A declared length of 3000 is more than the session can hold, so the body is left unread
        // and the link must be rebuilt, for a query (31) and a set (23) alike.
        logger.InjectFault(function, Fault::Oversized(3000, 1));
        EXPECT_EQ(function == 31 ? session->GetNetworkSettings() : session->SendStartupRequest(), -1) << function;
        ASSERT_TRUE(logger.WaitForConnections(before + 1, 5s)) << function;
        ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; })) << function;
        // Right after reconnecting, both a query and a set request work again.
        EXPECT_EQ(session->GetNetworkSettings(), 0) << function;
        EXPECT_EQ(session->SendStartupRequest(), 0) << function;
    }
    EXPECT_NE(LogText().find("Bad length(3000)"), std::string::npos);
}

// A body that cannot hold a status byte is malformed, never an acknowledgement.
TEST_F(Session, AnAnswerWithoutStatusByteIsNoAcknowledgement) {
    ConnectAndWait(0);
    // BuildFrame with no payload gives a five-byte body: address, control, function and two
    // checksum bytes, with no room for a status byte.
    logger.ReplaceHandler(9, [](sim::HandlerContext& h) { h.ReplyFrame(sim::BuildFrame(9, {})); });
    EXPECT_EQ(session->GetLoggerVersion(), -1);
    logger.ReplaceHandler(23, [](sim::HandlerContext& h) { h.ReplyFrame(sim::BuildFrame(23, {})); });
    EXPECT_EQ(session->SendStartupRequest(), -1);
    // The log writes function codes in hex: 09, and 17 for 23.
    EXPECT_NE(LogText().find("Malformed answer(09): 5 bytes"), std::string::npos);
    EXPECT_NE(LogText().find("Malformed answer(17): 5 bytes"), std::string::npos);
}

// A query answered after its wait, then a set request the logger refuses: the
// late answer must not pass for the set request's acknowledgement, nor the
// refusal for the next query's answer.
TEST_F(Session, ALateAnswerIsNeverTakenForTheNextRequestsAnswer) {
    ConnectWithoutPolls();
    // A delay longer than the exchange wait makes the 31 answer arrive only after its query gave
    // up.
    logger.InjectFault(31, Fault::Delay(static_cast<int>(FastTiming().exchangeWaitMs) + 150, 1));
    EXPECT_EQ(session->GetNetworkSettings(), -1);
    logger.InjectFault(23, Fault::Refuse(1));
    // The late 31 answer comes first and is dropped as stale; the refusal that follows is then
    // read as the answer to 23.
    EXPECT_EQ(session->SendStartupRequest(), -1);
    EXPECT_EQ(session->GetNetworkSettings(), 0);
    EXPECT_EQ(session->SendStartupRequest(), 0);
    EXPECT_EQ(logger.Connections(), 1);  // none of this broke the link
    // 1F is 31 and 17 is 23 in hex.
    EXPECT_NE(LogText().find("Stale frame(01 1F) dropped, waiting for (17)"), std::string::npos);
    EXPECT_NE(LogText().find("Refused(01 17)"), std::string::npos);
}

TEST_F(Session, RefusalsAndChecksumErrorsLeaveADiagnosticLine) {
    ConnectWithoutPolls();
    // Each fault covers one answer, so the second query meets only the checksum fault.
    logger.InjectFault(9, Fault::Refuse(1));
    EXPECT_EQ(session->GetLoggerVersion(), -1);
    logger.InjectFault(9, Fault::BadChecksum(1));
    EXPECT_EQ(session->GetLoggerVersion(), -1);
    const std::string log = LogText();
    EXPECT_NE(log.find("Refused(01 09)"), std::string::npos);
    EXPECT_NE(log.find("Checksum error(01 09)"), std::string::npos);
}

// 23 zero bytes sum up to their zero checksum: without the header check they
// would pass for an identification and wipe the serial number.
TEST_F(Session, AnIdentificationWithoutItsHeaderIsRefused) {
    LinkTiming timing = FastTiming();
    timing.pollPeriodMs = 600000;
    Connect(0, timing);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    const std::string serial = logger.Core().serial;
    ASSERT_EQ(session->SerialNumber(), serial);
    // Two bad identifications: 23 zero bytes, and a well-formed frame of function 52 where 0 was
    // asked.
    for (Bytes reply : {Bytes(23, 0), sim::BuildFrame(52, Bytes(16, '7'))}) {
        // The counter is shared by the handler's copies: the first answer to 0 is the bad reply
        // and each later one the real serial; shared_ptr keeps it alive inside the stored handler.
        auto odd = std::make_shared<std::atomic<int>>(1);
        logger.ReplaceHandler(0, [odd, reply](sim::HandlerContext& h) {
            if (odd->fetch_sub(1) > 0)
                h.ReplyFrame(reply);
            else
                h.ReplyPayload(sim::PayloadWriter().Text(h.Core().serial, sim::kSerialSize).Take());
        });
        const int before = logger.Connections();
        session->ResetConnection();
        // Refused: the link is dropped and built again, and the serial stays.
        ASSERT_TRUE(logger.WaitForConnections(before + 2, 5s));
        ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
        EXPECT_EQ(session->SerialNumber(), serial);
    }
}

// A peer that closed or reset the link is lost at the next exchange (here the
// next poll), not after twelve failed polls.
TEST_F(Session, AClosedOrResetLinkIsLostAtTheNextExchange) {
    LinkTiming timing = FastTiming();
    timing.pollPeriodMs = 200;
    Connect(0, timing);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    // false closes the connection and true resets it; both must be noticed by the next poll.
    for (bool reset : {false, true}) {
        const int before = logger.Connections();
        const auto start = Clock::now();
        logger.DropConnection(reset);
        ASSERT_TRUE(logger.WaitForConnections(before + 1, 5s)) << reset;
        // Six poll periods, 1200 ms here, stay far below the time twelve failed polls would take.
        EXPECT_LT(Since(start), 6 * std::chrono::milliseconds(timing.pollPeriodMs)) << reset;
        ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; })) << reset;
    }
}

// While one exchange waits for a silent logger, an exchange queued behind it
// gives up as soon as that one ends, without sending: the window waits for
// one exchange's wait at most.
TEST_F(Session, AnExchangeQueuedBehindASilentOneGivesUpWithoutSending) {
    LinkTiming timing = FastTiming();
    // Longer than the 31 exchange's wait, so ending early can only come from the rule for queued
    // exchanges.
    timing.realTimeWaitMs = 3000;  // longer than the silent exchange's wait
    ConnectWithoutPolls(timing);
    logger.ClearRequests();
    // Every function goes unanswered until ClearFaults.
    logger.InjectFault(sim::kAnyFunction, Fault::NoAnswer());
    std::thread worker([&] { EXPECT_EQ(session->GetNetworkSettings(), -1); });
    ASSERT_TRUE(logger.WaitForRequests(1, 5s, 31));
    const auto start = Clock::now();
    EXPECT_EQ(session->GetRealTimeData(), -1);
    // GetRealTimeData ends about when the 31 exchange's wait ends, not after its own 3000 ms.
    EXPECT_LE(Since(start), std::chrono::milliseconds(timing.exchangeWaitMs) + 300ms);
    worker.join();
    // Only 31 reached the logger: the real-time query, 0B in the log, was never sent.
    EXPECT_EQ(logger.RequestedFunctions(), std::vector<uint8_t>{31});
    EXPECT_NE(LogText().find("Not sent(01 0B)"), std::string::npos);
    logger.ClearFaults();
    // Once the faults are cleared the link works without reconnecting.
    EXPECT_EQ(session->GetFirmwareVersion(), 0);
}

// The user-interface thread waits for another exchange no longer than its own
// wait; other threads wait as long as it takes.
TEST_F(Session, OnlyTheWindowsThreadGivesUpOnABusyLink) {
    LinkTiming timing = FastTiming();
    timing.realTimeWaitMs = 3000;
    ConnectWithoutPolls(timing);
    logger.ClearRequests();
    // A 900 ms delay on 11 holds the link busy while the other calls queue.
    logger.InjectFault(11, Fault::Delay(900, 1));  // a slow but healthy answer
    std::thread refresh([&] { EXPECT_EQ(session->GetRealTimeData(), 0); });
    ASSERT_TRUE(logger.WaitForRequests(1, 5s, 11));
    int other = -1;
    // The worker thread waits out the busy link and succeeds once 11 ends; the test thread gives
    // up on the firmware query, logged as Busy(01 12), 12 being 18 in hex.
    std::thread worker([&] { other = session->GetLoggerVersion(); });
    const auto start = Clock::now();
    EXPECT_EQ(session->GetFirmwareVersion(), -1);
    EXPECT_LE(Since(start), std::chrono::milliseconds(timing.exchangeWaitMs) + 300ms);
    refresh.join();
    worker.join();
    EXPECT_EQ(other, 0);
    EXPECT_NE(LogText().find("Busy(01 12)"), std::string::npos);
    // With the link free again, the same query succeeds.
    EXPECT_EQ(session->GetFirmwareVersion(), 0);
}

// Connect (the LAN page) while an exchange waits for a silent logger: the
// exchange ends at once and the link is built again.
TEST_F(Session, ResettingTheLinkEndsAnExchangeThatWaits) {
    LinkTiming timing = FastTiming();
    timing.exchangeWaitMs = 5000;
    ConnectWithoutPolls(timing);
    logger.ClearRequests();
    logger.InjectFault(31, Fault::NoAnswer(1));
    Clock::time_point ended;
    std::thread worker([&] {
        EXPECT_EQ(session->GetNetworkSettings(), -1);
        ended = Clock::now();
    });
    ASSERT_TRUE(logger.WaitForRequests(1, 5s, 31));
    const auto start = Clock::now();
    // ResetConnection must wake the waiting 31 exchange long before its 5000 ms wait runs out.
    session->ResetConnection();
    worker.join();
    EXPECT_LE(ended - start, 1s);
    ASSERT_TRUE(logger.WaitForConnections(2, 5s));
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
}

// The event list tells when the link is lost and when it is back; the pair
// goes through the dispatcher, and the first connection is no news.
TEST_F(Session, LossAndReturnOfTheLinkArePostedAsEventPairs) {
    QueueDispatcher dispatcher;
    std::vector<std::pair<std::string, std::string>> events;
    logger.SetVersion(0);
    // With a dispatcher given, link events go through Post and reach events only when Pump runs
    // them.
    session = std::make_unique<TarnDataLog>(FastTiming(), &dispatcher);
    session->SetLinkEventSink(
        [&](const std::string& english, const std::string& chinese) { events.emplace_back(english, chinese); });
    session->SetIpAddress("127.0.0.1");
    session->SetPort(logger.Port());
    session->StartScanThread();
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    dispatcher.Pump();
    // The first connection posts nothing.
    EXPECT_TRUE(events.empty());

    // Resetting the connection yields a loss event and, after the reconnect, a back-again event,
    // both naming the address and port.
    logger.DropConnection(true);
    ASSERT_TRUE(logger.WaitForConnections(2, 5s));
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    EXPECT_TRUE(events.empty()) << "nothing reaches the event list off its thread";
    dispatcher.Pump();
    const std::string where = "(127.0.0.1:" + std::to_string(logger.Port()) + ")";
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].first, "DataLogger connection lost " + where + ", reconnecting...");
    EXPECT_EQ(events[0].second, "与DataLogger的连接已断开" + where + "，正在重新连接......");
    EXPECT_EQ(events[1].first, "DataLogger connected again " + where + "!");
    EXPECT_EQ(events[1].second, "已重新连接DataLogger" + where + "!");
    session->Shutdown();  // nothing may post to the dispatcher once it is gone
}

TEST_F(Session, StartScanThreadWhileItRunsStartsNoSecondThread) {
    // The delay on 0 keeps the first connect in progress while StartScanThread is called twice
    // more.
    logger.InjectFault(0, Fault::Delay(200, 1));
    Connect(0);
    ASSERT_TRUE(logger.WaitForRequests(4, 5s));
    session->StartScanThread();
    session->StartScanThread();
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    // Still one connection: the extra calls started no second scan thread.
    EXPECT_EQ(logger.Connections(), 1);
}

TEST_F(Session, UnreachableLoggerStaysDisconnectedAndRetries) {
    uint16_t port = logger.Port();
    logger.Stop();
    session = std::make_unique<TarnDataLog>(FastTiming());
    session->SetIpAddress("127.0.0.1");
    session->SetPort(port);
    session->StartScanThread();
    // 200 ms leaves room for several refused attempts; the thread must keep running after them.
    std::this_thread::sleep_for(200ms);  // a few refused attempts
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    EXPECT_TRUE(session->ScanThreadRunning());
}

// ---- decoding without a logger

Bytes Body(std::initializer_list<uint8_t> head, const Bytes& payload = {}) {
    // head holds the address, control and function bytes.
    Bytes b(head);
    b.insert(b.end(), payload.begin(), payload.end());
    b.push_back(0);  // checksum bytes are not looked at by Decode
    b.push_back(0);
    return b;
}

// Big-endian bytes of v; negative values keep their two's-complement bits, so -1500 gives FF FF FA
// 24.
Bytes Be32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

// Nine filler values of 100, then the meter and inverter powers in watts as the last two 32-bit
// fields.
Bytes RealTime(int32_t meterW, int32_t invertersW) {
    Bytes p;
    for (int i = 0; i < 9; ++i) {
        Bytes v = Be32(100);
        p.insert(p.end(), v.begin(), v.end());
    }
    for (int32_t w : {meterW, invertersW}) {
        Bytes v = Be32(w);
        p.insert(p.end(), v.begin(), v.end());
    }
    return p;
}

TEST(Decode, DispatchAndEdgeCases) {
    TarnDataLog s;
    Bytes b = Body({1, 0, 9}, {5});
    // Control byte 0 is not an answer: Decode fails and the version stays 0.
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), -1) << "control 0";
    EXPECT_EQ(s.LoggerVersion(), 0);

    b = Body({1, 1, 0xEE}, {1, 2, 3});
    // A function with no decoder is accepted with 0 and changes nothing.
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0) << "no decoder";

    // realTimeTexts[11] shows inverters minus meter in kW when positive: 2500 - 2000 = 500 W reads
    // "0.500", while a meter above the inverters reads "0.0".
    b = Body({1, 1, 11}, RealTime(2500, 2000));
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_EQ(s.Core().realTimeTexts[11], "0.0");
    b = Body({1, 1, 11}, RealTime(2000, 2500));
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_EQ(s.Core().realTimeTexts[11], "0.500");

    s.UpdateCore([](CoreData& d) { d.inverterList = {{"X", 1}}; });
    // A count of 0 inverters empties the stored list.
    b = Body({1, 1, 16}, {0});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_TRUE(s.Core().inverterList.empty());

    s.UpdateCore([](CoreData& d) { d.rcrEnabled = true; });
    // 52 with 11 clears rcrEnabled and sets the ARCB, DRED and HV export limit flags.
    b = Body({1, 1, 52}, {11});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    CoreData d = s.Core();
    EXPECT_FALSE(d.rcrEnabled);
    EXPECT_TRUE(d.arcbEnabled && d.dredEnabled && d.hvExportLimitEnabled);

    s.UpdateCore([](CoreData& c) { c.dhcpEnabled = true; });
    // An all-zero answer to 24 leaves dhcpEnabled as it was.
    b = Body({1, 1, 24}, {0, 0, 0, 0});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_TRUE(s.Core().dhcpEnabled);

    // Each APN text is AA 55, a length byte and the bytes: 3 for "net", 1 for "u", 2 for "pw".
    b = Body({1, 1, 15}, {0xAA, 0x55, 3, 'n', 'e', 't', 0xAA, 0x55, 1, 'u', 0xAA, 0x55, 2, 'p', 'w'});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    d = s.Core();
    EXPECT_EQ(d.apnTexts[0], "net");
    EXPECT_EQ(d.apnTexts[1], "u");
    EXPECT_EQ(d.apnTexts[2], "pw");

    // A leading byte, then 1005, 2000000 and -1500 big-endian; the first and third read in
    // thousandths (1.005 and -1.500) and the second as an integer.
    Bytes cap = {1};
    for (uint32_t v : {1005u, 2000000u}) {
        Bytes x = Be32(static_cast<int32_t>(v));
        cap.insert(cap.end(), x.begin(), x.end());
    }
    Bytes limit = Be32(-1500);
    cap.insert(cap.end(), limit.begin(), limit.end());
    b = Body({1, 1, 67}, cap);
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    d = s.Core();
    EXPECT_EQ(d.capacityTexts[0], "1.005");
    EXPECT_EQ(d.capacityTexts[1], "2000000");
    EXPECT_EQ(d.capacityTexts[2], "-1.500");
    EXPECT_TRUE(d.dredEnabled);
}

// A count or length that points past the body is malformed; nothing changes.
TEST(Decode, MalformedBodiesLeaveTheSessionAlone) {
    struct Case {
        const char* what;
        Bytes body;
    };
    Bytes longApn = {0xAA, 0x55, 200, 'a'};
    // Each body either points past its own end or is too short; a fresh session per case shows
    // nothing in CoreData moved from its defaults.
    std::vector<Case> cases = {
        {"inverter count beyond body", Body({1, 1, 16}, {2, 'A', 'B'})},
        {"apn length beyond body", Body({1, 1, 15}, longApn)},
        {"real-time too short", Body({1, 1, 11}, {0, 0, 0, 1})},
        {"network settings too short", Body({1, 1, 31}, {10, 0, 0})},
        {"firmware too short", Body({1, 1, 18}, {'V', '1'})},
        {"capacity too short", Body({1, 1, 67}, {1, 0, 0})},
        {"version without payload", Body({1, 1, 9})},
    };
    for (const Case& c : cases) {
        TarnDataLog s;
        s.UpdateCore([](CoreData& d) { d.inverterList = {{"KEEP", 1}}; });
        EXPECT_EQ(s.Decode(c.body.data(), static_cast<uint16_t>(c.body.size())), -1) << c.what;
        CoreData d = s.Core();
        EXPECT_EQ(d.inverterList, (std::vector<InverterEntry>{{"KEEP", 1}})) << c.what;
        EXPECT_EQ(d.networkTexts[0], "192.168.1.200") << c.what;
        EXPECT_EQ(d.apnTexts[0], "") << c.what;
        EXPECT_EQ(d.realTimeTexts[0], "") << c.what;
        EXPECT_EQ(d.capacityTexts[0], "") << c.what;
        EXPECT_EQ(s.FirmwareVersion(), "") << c.what;
        EXPECT_EQ(d.loggerVersion, 0) << c.what;
    }
}

TEST(Decode, ApnTextsAreCutAt99Bytes) {
    // A length of 120 is over the 99 bytes kept, so the first text is cut to 99 x's; two empty
    // texts follow.
    Bytes p = {0xAA, 0x55, 120};
    p.insert(p.end(), 120, 'x');
    p.insert(p.end(), {0xAA, 0x55, 0, 0xAA, 0x55, 0});
    TarnDataLog s;
    Bytes b = Body({1, 1, 15}, p);
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_EQ(s.Core().apnTexts[0], std::string(99, 'x'));
}

TEST(DecoderTable, EveryCodeHasOneDecoder) {
    DecoderTable t = BuildDecoderTable();
    // No function code is registered twice.
    EXPECT_TRUE(t.Collisions().empty());
    for (uint8_t code : {9, 18, 99, 16, 100, 31, 15, 24, 8, 30, 52, 11, 67})
        EXPECT_NE(t.Find(code), nullptr) << int(code);
}

TEST(CountedLock, OwnerReentersOthersWait) {
    CountedLock lock;
    // The owning thread enters twice; Count tracks the depth, and other threads wait until it
    // drops to 0.
    lock.Enter();
    lock.Enter();
    EXPECT_EQ(lock.Count(), 2);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        LockGuard g(lock);
        entered = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(entered);
    // After one Leave the count is still 1, so the other thread keeps waiting.
    lock.Leave();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(entered);
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered);
}

// A thread that leaves and enters again at once does not get ahead of one
// that was waiting: the keep-alive is not kept out by a page's run of queries.
TEST(CountedLock, WaitingThreadsEnterInTheOrderTheyCame) {
    CountedLock lock;
    std::vector<std::string> order;
    lock.Enter();
    std::thread waiter([&] {
        LockGuard g(lock);
        order.push_back("waiter");
    });
    // Waiting for Waiting() == 1 makes sure the waiter is queued before the owner leaves and
    // enters again.
    ASSERT_TRUE(WaitUntil([&] { return lock.Waiting() == 1; }));
    lock.Leave();
    lock.Enter();
    order.push_back("owner again");
    lock.Leave();
    waiter.join();
    // The waiter gets in before the owner's second Enter, so entry follows arrival order.
    EXPECT_EQ(order, (std::vector<std::string>{"waiter", "owner again"}));
}

TEST(CountedLock, TryEnterGivesUpOnlyOnAnotherOwner) {
    CountedLock lock;
    // TryEnterFor(0) succeeds at once on a free lock or for its owner, adding to the count each
    // time.
    EXPECT_TRUE(lock.TryEnterFor(0));
    EXPECT_TRUE(lock.TryEnterFor(0));  // the owner again
    bool got = true;
    // Another thread gives up after 30 ms while the owner still holds the lock.
    std::thread other([&] { got = lock.TryEnterFor(30); });
    other.join();
    EXPECT_FALSE(got);
    lock.Leave();
    lock.Leave();
    std::thread later([&] {
        // A LockGuard with a timeout reports through Entered whether it got the lock; on a free
        // lock it does, and the count is back to 0 once the guard ends.
        LockGuard g(lock, 30);
        got = g.Entered();
    });
    later.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(lock.Count(), 0);
}

}  // namespace
}  // namespace kelvora
