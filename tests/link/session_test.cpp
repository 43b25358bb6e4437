#include <gtest/gtest.h>

#include <chrono>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "log/diag_log.h"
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

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        diaglog::Redirect(dir.File("session.log"));
        ASSERT_EQ(logger.Start(), 0);
    }
    void TearDown() override {
        if (session) session->Shutdown();
        logger.Stop();
        diaglog::Redirect("");
    }
    void Connect(int version = 0, LinkTiming timing = FastTiming()) {
        logger.SetVersion(version);
        session = std::make_unique<TarnDataLog>(timing);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
    }
    // Connected means: the start-up ran and a keep-alive poll succeeded.
    void ConnectAndWait(int version = 0) {
        Connect(version);
        ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    }

    test::TempDir dir;
    LoggerSimulator logger;
    std::unique_ptr<TarnDataLog> session;
};

struct StartupCase {
    int version;
    std::vector<uint8_t> functions;  // in order, up to the first keep-alive poll
};

class SessionStartup : public Session, public ::testing::WithParamInterface<StartupCase> {};

TEST_P(SessionStartup, SendsTheVersionsSequenceAndLearnsTheLogger) {
    const StartupCase& c = GetParam();
    Connect(c.version);
    ASSERT_TRUE(logger.WaitForRequests(c.functions.size() + 1, 5s));
    std::vector<uint8_t> seen = logger.RequestedFunctions();
    seen.resize(c.functions.size() + 1);
    std::vector<uint8_t> expected = c.functions;
    expected.push_back(9);  // then the keep-alive poll
    EXPECT_EQ(seen, expected);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    EXPECT_EQ(session->LoggerVersion(), c.version);
    EXPECT_EQ(session->SerialNumber(), logger.Core().serial);
    bool firmwareRead = c.version <= 2 || c.version == 5;
    EXPECT_EQ(session->FirmwareVersion(), firmwareRead ? logger.Core().firmware : std::string());
    EXPECT_TRUE(session->versionQueried);
    bool clockSet = c.version <= 2 || c.version == 5;
    EXPECT_EQ(logger.Clock().has_value(), clockSet);
    EXPECT_TRUE(session->timeSynced);  // other versions count it as done
}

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
    EXPECT_EQ(d.realTimeTexts[0], "230.1");
    EXPECT_EQ(d.realTimeTexts[3], "12.50");
    EXPECT_EQ(d.realTimeTexts[9], "1.200");
    EXPECT_EQ(d.realTimeTexts[11], "8.635");
    EXPECT_EQ(d.capacityTexts[0], "30.000");
    EXPECT_EQ(d.capacityTexts[1], "100");
    EXPECT_EQ(d.capacityTexts[2], "27.000");
}

TEST_F(Session, StateTurnsConnectedOnlyWithTheFirstPoll) {
    logger.InjectFault(0, Fault::Delay(150, 1));  // hold the start-up inside Identify
    Connect(0);
    ASSERT_TRUE(logger.WaitForRequests(4, 5s));  // 9, 67, 52, 0
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
}

TEST_F(Session, ASilentLoggerIsNoticedAfterTwelveFailedPollsAndTheLinkIsRebuilt) {
    ConnectAndWait(0);
    logger.ClearRequests();
    logger.InjectFault(9, Fault::NoAnswer(12));
    ASSERT_TRUE(logger.WaitForRequests(12, 15s, 9));
    EXPECT_EQ(logger.Connections(), 1);  // eleven failures keep the link
    ASSERT_TRUE(logger.WaitForConnections(2, 10s));
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }, 10s));
}

TEST_F(Session, FailuresOfSetRequestsResetButQueryChecksumErrorsKeepTheLink) {
    ConnectAndWait(0);
    logger.InjectFault(31, Fault::BadChecksum(1));
    EXPECT_EQ(session->GetNetworkSettings(), -1);
    EXPECT_EQ(logger.Connections(), 1);
    EXPECT_EQ(session->GetConnectionState(), kConnected);

    logger.InjectFault(23, Fault::BadChecksum(1));
    EXPECT_EQ(session->SendStartupRequest(), -1);
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    ASSERT_TRUE(logger.WaitForConnections(2, 5s));
}

TEST_F(Session, ARefusalFailsButNeverResets) {
    ConnectAndWait(0);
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
    for (Case c : {Case{23, 0x06, 0}, Case{23, 0x01, 0}, Case{23, 0x03, 0}, Case{23, 0x15, -1}, Case{5, 0x01, 0},
                   Case{5, 0x03, 0}, Case{5, 0x06, -1}}) {
        logger.ReplaceHandler(c.function, [s = c.status](sim::HandlerContext& h) { h.ReplyStatus(s); });
        int r = c.function == 5 ? session->SetLoggerTime() : session->SendStartupRequest();
        EXPECT_EQ(r, c.expected) << int(c.function) << " status " << int(c.status);
    }
    EXPECT_EQ(logger.Connections(), 1);  // none of these resets
}

TEST_F(Session, SetLoggerTimeSendsTheChosenClockAndOtherVersionsFail) {
    ConnectAndWait(0);
    session->SetClockToSet(ClockValue{2026, 12, 0, 13, 9, 5, 7});
    EXPECT_EQ(session->SetLoggerTime(), 0);
    EXPECT_EQ(logger.Clock(), (std::array<uint8_t, 7>{26, 12, 0, 13, 9, 5, 7}));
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
    EXPECT_EQ(session->GetLoggerVersion(), 0);
    EXPECT_EQ(session->Core().networkTexts[0], "192.168.1.200");  // the late answer was dropped
    EXPECT_EQ(session->GetNetworkSettings(), 0);
    EXPECT_EQ(session->Core().networkTexts[0], "10.9.9.9");
}

TEST_F(Session, MalformedLengthsFailTheQueryLikeABadChecksum) {
    ConnectAndWait(0);
    logger.InjectFault(31, Fault::Oversized(3000, 1));
    EXPECT_EQ(session->GetNetworkSettings(), -1);
}

TEST_F(Session, StartScanThreadWhileItRunsStartsNoSecondThread) {
    logger.InjectFault(0, Fault::Delay(200, 1));
    Connect(0);
    ASSERT_TRUE(logger.WaitForRequests(4, 5s));
    session->StartScanThread();
    session->StartScanThread();
    ASSERT_TRUE(WaitUntil([&] { return session->GetConnectionState() == kConnected; }));
    EXPECT_EQ(logger.Connections(), 1);
}

TEST_F(Session, UnreachableLoggerStaysDisconnectedAndRetries) {
    uint16_t port = logger.Port();
    logger.Stop();
    session = std::make_unique<TarnDataLog>(FastTiming());
    session->SetIpAddress("127.0.0.1");
    session->SetPort(port);
    session->StartScanThread();
    std::this_thread::sleep_for(200ms);  // a few refused attempts
    EXPECT_EQ(session->GetConnectionState(), kDisconnected);
    EXPECT_TRUE(session->ScanThreadRunning());
}

// ---- decoding without a logger

Bytes Body(std::initializer_list<uint8_t> head, const Bytes& payload = {}) {
    Bytes b(head);
    b.insert(b.end(), payload.begin(), payload.end());
    b.push_back(0);  // checksum bytes are not looked at by Decode
    b.push_back(0);
    return b;
}

Bytes Be32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16), static_cast<uint8_t>(u >> 8),
            static_cast<uint8_t>(u)};
}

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
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), -1) << "control 0";
    EXPECT_EQ(s.LoggerVersion(), 0);

    b = Body({1, 1, 0xEE}, {1, 2, 3});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0) << "no decoder";

    b = Body({1, 1, 11}, RealTime(2500, 2000));
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_EQ(s.Core().realTimeTexts[11], "0.0");
    b = Body({1, 1, 11}, RealTime(2000, 2500));
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_EQ(s.Core().realTimeTexts[11], "0.500");

    s.UpdateCore([](CoreData& d) { d.inverterList = {{"X", 1}}; });
    b = Body({1, 1, 16}, {0});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_TRUE(s.Core().inverterList.empty());

    s.UpdateCore([](CoreData& d) { d.rcrEnabled = true; });
    b = Body({1, 1, 52}, {11});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    CoreData d = s.Core();
    EXPECT_FALSE(d.rcrEnabled);
    EXPECT_TRUE(d.arcbEnabled && d.dredEnabled && d.hvExportLimitEnabled);

    s.UpdateCore([](CoreData& c) { c.dhcpEnabled = true; });
    b = Body({1, 1, 24}, {0, 0, 0, 0});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    EXPECT_TRUE(s.Core().dhcpEnabled);

    b = Body({1, 1, 15}, {0xAA, 0x55, 3, 'n', 'e', 't', 0xAA, 0x55, 1, 'u', 0xAA, 0x55, 2, 'p', 'w'});
    EXPECT_EQ(s.Decode(b.data(), static_cast<uint16_t>(b.size())), 0);
    d = s.Core();
    EXPECT_EQ(d.apnTexts[0], "net");
    EXPECT_EQ(d.apnTexts[1], "u");
    EXPECT_EQ(d.apnTexts[2], "pw");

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
    std::vector<Case> cases = {
        {"inverter count beyond body", Body({1, 1, 16}, {2, 'A', 'B'})},
        {"apn length beyond body", Body({1, 1, 15}, longApn)},
        {"real-time too short", Body({1, 1, 11}, {0, 0, 0, 1})},
        {"network settings too short", Body({1, 1, 31}, {10, 0, 0})},
        {"firmware too short", Body({1, 1, 18}, {'V', '1'})},
        {"capacity too short", Body({1, 1, 67}, {1, 0, 0})},
        {"version without payload", Bytes{1, 1, 9}},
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
    EXPECT_TRUE(t.Collisions().empty());
    for (uint8_t code : {9, 18, 99, 16, 100, 31, 15, 24, 8, 30, 52, 11, 67})
        EXPECT_NE(t.Find(code), nullptr) << int(code);
}

TEST(CountedLock, OwnerReentersOthersWait) {
    CountedLock lock;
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
    lock.Leave();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(entered);
    lock.Leave();
    other.join();
    EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace kelvora
