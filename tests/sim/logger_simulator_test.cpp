/*
 * Drives a LoggerSimulator over real TCP connections through RawClient and checks its answers byte
 * for byte: the fixed layout of each function code per logger version, the state it keeps from set
 * requests, how it records requests and connections, and each injected fault. The SimulatorTest
 * fixture starts the simulator before each test, so every TEST_F talks to a live listening port.
 * Version, faults, handlers, greeting and inverter lists are set on sim and take effect on the
 * next request, even for a client that is already connected. The frames checked here carry a
 * two-byte length first, the function at byte 4, a status or first payload byte at byte 5 and two
 * checksum bytes at the end. Two free-standing tests exercise TakeRequest and BuildHandlerTable
 * without a server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "sim/LoggerSimulator.h"
#include "sim/demo_logger.h"
#include "sim/raw_client.h"
#include "support/wine.h"

namespace kelvora::simtest {
namespace {

using namespace std::chrono_literals;
using sim::Fault;
using sim::LoggerSimulator;

class SimulatorTest : public ::testing::Test {
protected:
    // Start returns 0 on success; a failure ends the test here, before any Connect can use a port
    // that was never opened.
    void SetUp() override { ASSERT_EQ(0, sim.Start()); }
    // A failed connection is only reported, and the client is still returned, so later exchanges
    // fail as test failures instead of dereferencing null.
    std::unique_ptr<RawClient> Connect() {
        auto client = std::make_unique<RawClient>(sim.Port());
        EXPECT_TRUE(client->connected());
        return client;
    }
    // Gives empty Bytes while no clock has been stored, so tests can compare directly against
    // Bytes{}.
    Bytes ClockBytes() {
        const auto clock = sim.Clock();
        return clock ? Bytes(clock->begin(), clock->end()) : Bytes{};
    }
    LoggerSimulator sim;
};

// One row of kLayouts: the version the simulator is switched to, the function sent with an empty
// payload and the expected answer as spaced hex.
struct LayoutCase {
    const char* name;
    int version;
    uint8_t function;
    const char* answer;
};

// Answers of a factory-default logger, byte for byte.
const LayoutCase kLayouts[] = {
    {"identify", 0, 0x00, "00 15 01 01 00 48 56 31 32 33 34 35 36 37 38 39 30 31 32 33 34 03 77"},
    {"identify v1", 1, 0x61, "00 15 01 01 61 48 56 31 32 33 34 35 36 37 38 39 30 31 32 33 34 03 D8"},
    {"version", 0, 0x09, "00 06 01 01 09 00 00 0B"},
    {"version 5", 5, 0x09, "00 06 01 01 09 05 00 10"},
    {"firmware", 0, 0x12, "00 11 01 01 12 56 31 2E 30 30 2E 32 30 00 00 00 00 01 B9"},
    {"firmware v1", 1, 0x63, "00 11 01 01 63 56 31 2E 30 30 2E 32 30 00 00 00 00 02 0A"},
    {"network", 0, 0x1F, "00 15 01 01 1F C0 A8 01 C8 FF FF FF 00 C0 A8 01 01 C0 A8 01 08 08 2A"},
    {"apn v2", 2, 0x0F,
     "00 1E 01 01 0F AA 01 05 63 6D 6E 65 74 AA 02 05 68 61 72 76 6F AA 03 06 70 76 32 30 32 33 "
     "08 09"},
    {"real time", 0, 0x0B,
     "00 31 01 01 0B 00 00 08 FD 00 00 08 FA 00 00 09 01 00 00 04 E2 00 00 04 D8 00 00 04 EE "
     "00 00 0B 3B 00 00 0B 22 00 00 0B 5E 00 00 04 B0 00 00 26 6B 06 F3"},
    {"capacity", 0, 0x43, "00 12 01 01 43 02 00 00 75 30 00 00 00 64 00 00 69 78 02 31"},
    {"power unit", 0, 0x08, "00 13 01 01 08 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 0B"},
    {"switches", 0, 0x18, "00 09 01 01 18 02 02 02 02 00 22"},
    {"counter", 0, 0x1E, "00 09 01 01 1E 00 00 03 E8 01 0B"},
    {"export state", 0, 0x34, "00 06 01 01 34 00 00 36"},
};

TEST_F(SimulatorTest, AnswersInTheLoggersLayouts) {
    auto client = Connect();
    // One connection serves every row, because SetVersion changes the answers of the live
    // connection.
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        sim.SetVersion(c.version);
        EXPECT_EQ(c.answer, HexOf(client->Exchange(c.function)));
    }
}

// Both windows' --demo logger: its serial allows every export function, and
// its readings move with its clock (they stood still in one window).
TEST(DemoLogger, IsARecentModelWhoseReadingsMoveWithItsClock) {
    // The demo logger reads its clock from this counter at each request, so the test moves time by
    // storing a value instead of sleeping.
    std::atomic<int64_t> now{0};
    LoggerSimulator demo;
    sim::FillDemoLogger(demo, [&now] { return now.load(); });
    ASSERT_EQ(0, demo.Start());
    RawClient client(demo.Port());
    ASSERT_TRUE(client.connected());
    const Bytes identity = client.Exchange(0x00);
    // Bytes 5 to 20 of the identify answer hold the 16-character serial.
    EXPECT_EQ(std::string(identity.begin() + 5, identity.begin() + 21), "2406HV0000001234");
    const Bytes first = client.Exchange(0x0B);
    // With the clock unchanged, two requests must give identical readings.
    EXPECT_EQ(first, client.Exchange(0x0B));
    // Moving the clock by 60000 must change at least one reading.
    now = 60000;
    EXPECT_NE(first, client.Exchange(0x0B));
}

TEST_F(SimulatorTest, InverterListFollowsTheLiveList) {
    // SetInverters replaces the list that 0x10 reports; byte 5 of the answer is the record count,
    // 2 here and 0 after the list is emptied.
    sim.SetInverters({{"HVI2301A00000001", 1}, {"HVI2301A00000002", 0}});
    auto client = Connect();
    EXPECT_EQ(
        "00 28 01 01 10 02 48 56 49 32 33 30 31 41 30 30 30 30 30 30 30 31 01 48 56 49 32 33 "
        "30 31 41 30 30 30 30 30 30 30 32 00 06 F4",
        HexOf(client->Exchange(0x10)));
    sim.SetInverters({});
    EXPECT_EQ("00 06 01 01 10 00 00 12", HexOf(client->Exchange(0x10)));
}

// Which codes a logger of each version answers; the rest are refused.
TEST_F(SimulatorTest, EachVersionAnswersItsOwnCodes) {
    struct Row {
        int version;
        uint8_t function;
        bool answered;
    };
    // Answered and refused codes are paired per version, and 0xEE is a code no version answers.
    const Row rows[] = {
        {0, 0x00, true}, {0, 0x61, false}, {1, 0x61, true},  {1, 0x00, false}, {1, 0x63, true},  {1, 0x12, false},
        {1, 0x64, true}, {1, 0x10, false}, {1, 0x68, true},  {0, 0x68, false}, {2, 0x0F, true},  {0, 0x0F, false},
        {3, 0x61, true}, {3, 0x05, false}, {3, 0x68, false}, {5, 0x00, true},  {0, 0xEE, false},
    };
    auto client = Connect();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "version " << row.version << " function " << int(row.function));
        sim.SetVersion(row.version);
        // 0x05 and 0x68 set the clock and refuse a malformed clock, so they get seven bytes; a
        // refusal then comes from the version alone, not from the payload.
        const Bytes payload = row.function == 0x05 || row.function == 0x68 ? Bytes(7, 1) : Bytes{};
        const Bytes answer = client->Exchange(row.function, payload);
        // Eight bytes is the shortest frame here (two length bytes, three header bytes, one status
        // byte, two checksum bytes); the ASSERT stops before answer[5] could be read past the end.
        ASSERT_GE(answer.size(), 8u);
        EXPECT_TRUE(ChecksumValid(answer));
        EXPECT_EQ(row.function, answer[4]);
        // A refusal carries 0x15 at byte 5; an answered code must not.
        EXPECT_EQ(!row.answered, answer[5] == 0x15) << HexOf(answer);
    }
}

TEST_F(SimulatorTest, IdentifyRefusalKeepsTheFixedSize) {
    sim.SetVersion(1);
    auto client = Connect();
    // Version 1 refuses 0x00, yet the refusal keeps the identify answer's announced length 0x15,
    // padded with zeros, instead of the six-byte refusal other codes get.
    EXPECT_EQ("00 15 01 01 00 15 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 17", HexOf(client->Exchange(0x00)));
}

TEST_F(SimulatorTest, ClockSetIsStoredAndAcknowledgedWithStatusOne) {
    auto client = Connect();
    EXPECT_EQ(Bytes{}, ClockBytes());
    const Bytes clock = Hex("18 0C 02 0D 0A 1E 00");
    // A stored clock is acknowledged with status 0x01, not the 0x06 that startup and restart use.
    EXPECT_EQ("00 06 01 01 05 01 00 08", HexOf(client->Exchange(0x05, clock)));
    EXPECT_EQ(clock, ClockBytes());

    // A malformed clock is refused and changes nothing.
    EXPECT_EQ("00 06 01 01 05 15 00 1C", HexOf(client->Exchange(0x05, Hex("19 01 01"))));
    EXPECT_EQ(clock, ClockBytes());

    // Version 1 sets the clock through 0x68; clockSets counts the two accepted sets and not the
    // refused one.
    sim.SetVersion(1);
    const Bytes later = Hex("19 01 03 01 00 00 05");
    EXPECT_EQ("00 06 01 01 68 01 00 6B", HexOf(client->Exchange(0x68, later)));
    EXPECT_EQ(later, ClockBytes());
    EXPECT_EQ(2, sim.Core().clockSets);
}

TEST_F(SimulatorTest, StartupAndRestartAreAcknowledged) {
    auto client = Connect();
    EXPECT_EQ("00 06 01 01 17 06 00 1F", HexOf(client->Exchange(0x17, {0x02})));
    EXPECT_EQ("00 06 01 01 99 06 00 A1", HexOf(client->Exchange(0x99)));
    // The counters are read into a local CoreState once both exchanges have been answered.
    const sim::CoreState core = sim.Core();
    EXPECT_EQ(1, core.startupRequests);
    EXPECT_EQ(0x02, core.startupPayload);
    EXPECT_EQ(1, core.restarts);
}

TEST_F(SimulatorTest, UnsupportedCodesCanBeIgnoredInstead) {
    sim.SetUnsupportedReply(sim::UnsupportedReply::kSilent);
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0xEE)));
    Bytes nothing;
    // In silent mode the unknown code gets no frame, so the read waits out its 200 timeout; the
    // next request is still answered on the same socket, so silence does not close it.
    EXPECT_EQ(ReadEnd::kTimeout, client->Read(1, &nothing, 200));
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
}

TEST_F(SimulatorTest, ReplacedHandlerGivesItsOwnAnswer) {
    // The handler gives only the payload; the simulator still frames and checksums it, and the
    // close after the reply makes the next read see end of stream.
    sim.ReplaceHandler(0x09, [](sim::HandlerContext& ctx) {
        ctx.ReplyPayload({0x07});
        ctx.CloseAfterReply();
    });
    auto client = Connect();
    EXPECT_EQ("00 06 01 01 09 07 00 12", HexOf(client->Exchange(0x09)));
    Bytes rest;
    EXPECT_EQ(ReadEnd::kClosed, client->Read(1, &rest));
}

TEST_F(SimulatorTest, RecordsRequestsInOrderAcrossConnections) {
    {
        auto client = Connect();
        ASSERT_TRUE(client->Send(Request(0x09)));
        ASSERT_TRUE(client->Send(Request(0x17, {0x02})));
        // Waiting for both requests makes sure they are recorded before this client is destroyed.
        ASSERT_TRUE(sim.WaitForRequests(2, 5s));
    }
    auto client = Connect();
    // Byte by byte: a request split over many segments is still one request.
    for (uint8_t b : Request(0x05, Hex("18 0C 02 0D 0A 1E 00"))) ASSERT_TRUE(client->Send({b}));
    // The third argument names the function to wait for, so the wait ends when the reassembled
    // 0x05 request has been recorded.
    ASSERT_TRUE(sim.WaitForRequests(1, 5s, 0x05));

    const auto requests = sim.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(0x09, requests[0].function);
    EXPECT_TRUE(requests[0].payload.empty());
    EXPECT_EQ(0x17, requests[1].function);
    EXPECT_EQ(Bytes{0x02}, requests[1].payload);
    EXPECT_EQ(0x05, requests[2].function);
    EXPECT_EQ(Hex("18 0C 02 0D 0A 1E 00"), requests[2].payload);
    // Connections are numbered from 1 in accept order; sequence rises strictly across connections,
    // while received times may be equal.
    EXPECT_EQ(1, requests[0].connection);
    EXPECT_EQ(2, requests[2].connection);
    EXPECT_LT(requests[1].sequence, requests[2].sequence);
    EXPECT_LE(requests[1].received, requests[2].received);

    sim.ClearRequests();
    EXPECT_TRUE(sim.Requests().empty());
    // Nothing arrives after ClearRequests, so waiting for one request fails after 50 ms.
    EXPECT_FALSE(sim.WaitForRequests(1, 50ms));
}

TEST_F(SimulatorTest, RequestWithBadChecksumIsRecordedButNotAnswered) {
    auto client = Connect();
    Bytes bad = Request(0x09);
    // Flipping the lowest bit of the last checksum byte breaks the checksum but keeps the
    // announced length, so the frame is still cut off whole.
    bad.back() ^= 0x01;
    ASSERT_TRUE(client->Send(bad));
    ASSERT_TRUE(sim.WaitForRequests(1, 5s));
    // The bad frame is recorded with checksumOk false but gets no answer; the next exchange reads
    // the valid request's answer, so nothing was queued for the bad one.
    EXPECT_FALSE(sim.Requests()[0].checksumOk);
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
}

TEST_F(SimulatorTest, NewConnectionReplacesTheOldAndReconnectWorks) {
    auto first = Connect();
    ASSERT_TRUE(sim.WaitForConnections(1, 5s));
    auto second = Connect();
    // Waiting for the second accept makes sure the first socket has been closed by its replacement
    // before the first client reads.
    ASSERT_TRUE(sim.WaitForConnections(2, 5s));
    Bytes rest;
    EXPECT_EQ(ReadEnd::kClosed, first->Read(1, &rest));
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(second->Exchange(0x09)));

    // DropConnection closes the current socket but keeps listening; Connections counts all three
    // accepts.
    sim.DropConnection();
    EXPECT_EQ(ReadEnd::kClosed, second->Read(1, &rest));
    auto third = Connect();
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(third->Exchange(0x09)));
    EXPECT_EQ(3, sim.Connections());
}

TEST_F(SimulatorTest, GreetingBytesComeRightAfterAccepting) {
    // The greeting is written as soon as a connection is accepted; reading exactly its five bytes
    // leaves the stream aligned for the next exchange.
    sim.SetGreeting(Bytes(5, 0xA5));
    auto client = Connect();
    Bytes greeting;
    ASSERT_EQ(ReadEnd::kOk, client->Read(5, &greeting));
    EXPECT_EQ(Bytes(5, 0xA5), greeting);
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
}

// --- faults ---

TEST_F(SimulatorTest, RefusalForTheNextRequestsOnly) {
    // Refuse(2) covers the next two 0x09 requests only; the third gets the normal answer.
    sim.InjectFault(0x09, Fault::Refuse(2));
    auto client = Connect();
    EXPECT_EQ("00 06 01 01 09 15 00 20", HexOf(client->Exchange(0x09)));
    EXPECT_EQ("00 06 01 01 09 15 00 20", HexOf(client->Exchange(0x09)));
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
}

TEST_F(SimulatorTest, RefusedSetChangesNothing) {
    // Refuse with no count; the set is refused before it is stored, so Clock stays empty.
    sim.InjectFault(0x05, Fault::Refuse());
    auto client = Connect();
    EXPECT_EQ("00 06 01 01 05 15 00 1C", HexOf(client->Exchange(0x05, Bytes(7, 1))));
    EXPECT_FALSE(sim.Clock());
}

TEST_F(SimulatorTest, CorruptChecksum) {
    // Only the checksum is corrupted: the firmware answer keeps its 19 bytes and its payload at
    // bytes 5 to 12.
    sim.InjectFault(0x12, Fault::BadChecksum());
    auto client = Connect();
    const Bytes answer = client->Exchange(0x12);
    ASSERT_EQ(19u, answer.size());
    EXPECT_FALSE(ChecksumValid(answer));
    EXPECT_EQ(Hex("56 31 2E 30 30 2E 32 30"), Bytes(answer.begin() + 5, answer.begin() + 13));
}

TEST_F(SimulatorTest, FaultForAnyFunctionYieldsToACodesOwn) {
    // kAnyFunction covers codes without a fault of their own; 0x34 has one, so it gets a bad
    // checksum instead of a refusal. ClearFaults removes both.
    sim.InjectFault(sim::kAnyFunction, Fault::Refuse());
    sim.InjectFault(0x34, Fault::BadChecksum());
    auto client = Connect();
    EXPECT_EQ("00 06 01 01 09 15 00 20", HexOf(client->Exchange(0x09)));
    EXPECT_FALSE(ChecksumValid(client->Exchange(0x34)));
    sim.ClearFaults();
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
}

TEST_F(SimulatorTest, CloseGivesEndOfStreamThenAcceptsAgain) {
    // Close(1) closes instead of answering the next 0x09; the listener keeps accepting and the new
    // connection is answered normally.
    sim.InjectFault(0x09, Fault::Close(1));
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x09)));
    Bytes rest;
    EXPECT_EQ(ReadEnd::kClosed, client->Read(1, &rest));
    auto again = Connect();
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(again->Exchange(0x09)));
}

TEST_F(SimulatorTest, ResetGivesConnectionReset) {
    if (test::RunningUnderWine())
        GTEST_SKIP() << "Wine ends a socket closed with a zero linger time with an orderly close (FIN), not the reset "
                        "Windows sends";
    // Reset aborts the socket, so the client's read reports a reset rather than an orderly close.
    sim.InjectFault(0x0B, Fault::Reset());
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x0B)));
    Bytes rest;
    EXPECT_EQ(ReadEnd::kReset, client->Read(1, &rest));
}

TEST_F(SimulatorTest, CloseAfterReplyAnswersFirst) {
    // The 0x17 answer is sent in full before the close, so Exchange succeeds and only the
    // following read sees end of stream.
    sim.InjectFault(0x17, Fault::CloseAfterReply());
    auto client = Connect();
    EXPECT_EQ("00 06 01 01 17 06 00 1F", HexOf(client->Exchange(0x17, {0x02})));
    Bytes rest;
    EXPECT_EQ(ReadEnd::kClosed, client->Read(1, &rest));
}

TEST_F(SimulatorTest, StaleFrameArrivesBeforeTheAnswer) {
    // With empty bytes the stale frame is an acknowledgement (0x06) for the same function, here
    // given once; with bytes given, those bytes are sent as they are ahead of the real answer.
    sim.InjectFault(0x09, Fault::StaleFirst({}, 1));
    sim.InjectFault(0x1F, Fault::StaleFirst(Hex("00 06 01 01 34 08 00 3E")));
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x09)));
    Bytes frame;
    // ReadFrame reads one frame by its length prefix, which keeps the stale frame and the answer
    // apart.
    ASSERT_EQ(ReadEnd::kOk, client->ReadFrame(&frame));
    EXPECT_EQ("00 06 01 01 09 06 00 11", HexOf(frame));
    ASSERT_EQ(ReadEnd::kOk, client->ReadFrame(&frame));
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(frame));

    ASSERT_TRUE(client->Send(Request(0x1F)));
    ASSERT_EQ(ReadEnd::kOk, client->ReadFrame(&frame));
    EXPECT_EQ("00 06 01 01 34 08 00 3E", HexOf(frame));
    ASSERT_EQ(ReadEnd::kOk, client->ReadFrame(&frame));
    EXPECT_EQ(0x1F, frame[4]);
}

TEST_F(SimulatorTest, LateAnswerComesAfterTheDelay) {
    sim.InjectFault(0x09, Fault::Delay(300));
    auto client = Connect();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
    // Elapsed time is measured around the whole exchange, so it can only exceed the delay.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
}

TEST_F(SimulatorTest, NoAnswerKeepsTheConnection) {
    // NoAnswer(1) drops only the next 0x09 and keeps the socket open, so the second exchange is
    // answered.
    sim.InjectFault(0x09, Fault::NoAnswer(1));
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x09)));
    Bytes nothing;
    EXPECT_EQ(ReadEnd::kTimeout, client->Read(1, &nothing, 200));
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(client->Exchange(0x09)));
}

TEST_F(SimulatorTest, OversizedFrameAnnouncesMoreThanTheLimit) {
    sim.InjectFault(0x18, Fault::Oversized(2057));
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x18)));
    Bytes frame;
    ASSERT_EQ(ReadEnd::kOk, client->ReadFrame(&frame));
    // The length counts the bytes after the two length bytes, so announcing 2057 gives a 2059-byte
    // frame; the same 08 09 length is rejected by TakeRequest below.
    EXPECT_EQ(2057, frame[0] << 8 | frame[1]);
    EXPECT_EQ(2059u, frame.size());
}

TEST_F(SimulatorTest, TruncatedFrameLeavesTheConnectionOpen) {
    // With these arguments the network answer, announced as 0x15 (21) bytes after the length and
    // so 23 bytes long, stops two bytes short; ReadFrame times out and leaves the 21 bytes it read
    // in frame.
    sim.InjectFault(0x1F, Fault::Truncated(-1, 1));
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x1F)));
    Bytes frame;
    EXPECT_EQ(ReadEnd::kTimeout, client->ReadFrame(&frame, 300));
    EXPECT_EQ(21u, frame.size());  // all but the two checksum bytes
    EXPECT_EQ(0x15, frame[1]);
}

TEST_F(SimulatorTest, StopIsPromptWithALateAnswerPendingAndRestartServes) {
    // A 60-second delay keeps an answer pending; Stop must cut it short, close the client's socket
    // and reset Port to 0, and a second Stop must also return.
    sim.InjectFault(0x09, Fault::Delay(60000));
    auto client = Connect();
    ASSERT_TRUE(client->Send(Request(0x09)));
    ASSERT_TRUE(sim.WaitForRequests(1, 5s));
    const auto start = std::chrono::steady_clock::now();
    sim.Stop();
    sim.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(0, sim.Port());
    Bytes rest;
    EXPECT_EQ(ReadEnd::kClosed, client->Read(1, &rest));

    // Faults are cleared before Start so the new connection is answered without the delay.
    sim.ClearFaults();
    ASSERT_EQ(0, sim.Start());
    auto again = Connect();
    EXPECT_EQ("00 06 01 01 09 00 00 0B", HexOf(again->Exchange(0x09)));
}

TEST(RequestSplit, CutsRequestsOffTheFrontOfTheStream) {
    using sim::RequestSplit;
    // TakeRequest cuts one whole request off the front of inbox into frame; an incomplete or badly
    // announced request leaves inbox as it was and frame empty. An announced 5 needs 2 + 5 = 7
    // bytes; 4 and 2057 are rejected.
    const struct {
        const char* inbox;
        RequestSplit split;
        const char* frame;  // what was cut off
        const char* rest;   // what stays for the next read
    } cases[] = {
        {"", RequestSplit::kIncomplete, "", ""},
        {"00", RequestSplit::kIncomplete, "", "00"},
        {"00 05 01 01 09", RequestSplit::kIncomplete, "", "00 05 01 01 09"},
        {"00 05 01 01 09 00 0B", RequestSplit::kFrame, "00 05 01 01 09 00 0B", ""},
        {"00 05 01 01 09 00 0B 00 05 01", RequestSplit::kFrame, "00 05 01 01 09 00 0B", "00 05 01"},
        {"00 04 01 01 09 0B", RequestSplit::kBadLength, "", "00 04 01 01 09 0B"},
        {"08 09 01 01 09", RequestSplit::kBadLength, "", "08 09 01 01 09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inbox);
        Bytes inbox = Hex(c.inbox);
        Bytes frame;
        EXPECT_EQ(sim::TakeRequest(inbox, &frame), c.split);
        EXPECT_EQ(HexOf(frame), c.frame);
        EXPECT_EQ(HexOf(inbox), c.rest);
    }
}

TEST(HandlerTable, EachCodeIsRegisteredOnce) {
    // Each code the tests above exchange must be registered, and none twice.
    const sim::HandlerTable table = sim::BuildHandlerTable();
    EXPECT_TRUE(table.Duplicates().empty()) << HexOf(table.Duplicates());
    for (uint8_t code : {0x00, 0x05, 0x08, 0x09, 0x0B, 0x0F, 0x10, 0x12, 0x17, 0x18, 0x1E, 0x1F, 0x34, 0x43, 0x61, 0x63,
                         0x64, 0x68, 0x99})
        EXPECT_NE(table.Codes().end(), std::find(table.Codes().begin(), table.Codes().end(), code)) << int(code);
}

}  // namespace
}  // namespace kelvora::simtest
