// The inverter address table (0x80 / 0x81), the acquisition options (0xB4 /
// 0xB5) and the logger restart: frames, decoding, and the simulator.
#include "link/requests_address.h"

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

using namespace std::chrono_literals;

using test::Hex;

// The box number defaults to 0 and the ARM version to none.
InverterAddressRecord Record(std::string serial, uint8_t address, uint8_t box = 0,
                             std::optional<uint16_t> arm = std::nullopt) {
    InverterAddressRecord r;
    r.serialNumber = std::move(serial);
    r.modbusAddress = address;
    r.boxNumber = box;
    r.armVersion = arm;
    return r;
}

TEST(AddressRequests, FramesAreByteExact) {
    std::string ff;
    // Sixteen FF bytes follow the four option values in the acquisition-options frame.
    for (int i = 0; i < 16; ++i) ff += " FF";
    struct Case {
        const char* name;
        std::optional<Bytes> frame;
        std::string expected;
    } cases[] = {
        {"one record", BuildSetInverterAddressList({Record("ABC1234567890123", 1, 2)}),
         "00 18 01 01 80 01 02 41 42 43 31 32 33 34 35 36 37 38 39 30 31 32 33 01 03 EF"},
        {"empty list", BuildSetInverterAddressList({}), "00 07 01 01 80 00 00 00 82"},
        // A short serial number is zero-padded; the count and the first box go first.
        {"two records", BuildSetInverterAddressList({Record("A", 7, 3), Record("B", 8, 9)}),
         "00 29 01 01 80 02 03 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07 "
         "42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 08 01 19"},
        {"get list", BuildGetInverterAddressList(), "00 05 01 01 81 00 83"},
        {"options 1,0,1,0", BuildSetAcquisitionOptions({1, 0, 1, 0}), "00 19 01 01 B4 01 00 01 00" + ff + " 10 A8"},
        {"get options", BuildGetAcquisitionOptions(), "00 05 01 01 B5 00 B7"},
    };
    for (const auto& c : cases) {
        // Each builder returns an optional; an empty result would mean the list could not be put
        // in a frame.
        ASSERT_TRUE(c.frame.has_value()) << c.name;
        EXPECT_EQ(Hex(*c.frame), c.expected) << c.name;
    }
}

TEST(AddressRequests, ListsThatCannotTravelAsTheyAreAreNotBuilt) {
    // 255 records is the most a one-byte count holds, so the 256th record makes the builder refuse
    // the list.
    std::vector<InverterAddressRecord> full(255, Record("HVI0000000000001", 1));
    EXPECT_TRUE(BuildSetInverterAddressList(full).has_value());
    full.push_back(Record("HVI0000000000002", 2));
    EXPECT_FALSE(BuildSetInverterAddressList(full).has_value());                              // the count is one byte
    EXPECT_FALSE(BuildSetInverterAddressList({Record("ABC12345678901234", 1)}).has_value());  // 17 bytes
}

// Builds an answer body: the two 0x01 bytes, the function code and the payload, followed by
// Checksum16 over all of them. The checksum is appended high byte first. The reserve covers the
// three header bytes and two checksum bytes.
Bytes Body(uint8_t function, const Bytes& payload) {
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

// One 21-byte record of the 0x81 answer.
Bytes AnswerRecord(const std::string& serial, uint8_t address, uint16_t second, uint16_t arm) {
    Bytes r(16, 0);
    std::copy(serial.begin(), serial.end(), r.begin());
    r.push_back(address);
    PutU16(r, second);
    PutU16(r, arm);
    return r;
}

// The session is never connected. Decode is given an answer body directly, and its result lands in
// the session's AddressData store.
class AddressDecoding : public ::testing::Test {
protected:
    int Decode(const Bytes& body) { return session.Decode(body.data(), static_cast<uint16_t>(body.size())); }
    AddressData Data() { return session.Store<AddressData>().Get(); }
    TarnDataLog session;
};

TEST_F(AddressDecoding, RecordsTakeTheListsBoxNumber) {
    // The first byte is the record count (2), and the second is the box number (4), which each
    // decoded record takes in place of a box of its own.
    Bytes payload{2, 4};
    for (uint8_t b : AnswerRecord("HVI2301A00000001", 3, 0x0102, 3)) payload.push_back(b);
    for (uint8_t b : AnswerRecord("HVI2301A00000002", 9, 0, 0x0405)) payload.push_back(b);
    ASSERT_EQ(Decode(Body(0x81, payload)), 0);
    const AddressData d = Data();
    ASSERT_EQ(d.addressList.size(), 2u);
    EXPECT_EQ(d.addressList[0].serialNumber, "HVI2301A00000001");
    EXPECT_EQ(d.addressList[0].modbusAddress, 3);
    EXPECT_EQ(d.addressList[0].boxNumber, 4);
    EXPECT_EQ(d.addressList[0].secondValue, 0x0102);
    EXPECT_EQ(d.addressList[0].armVersion, std::optional<uint16_t>(3));
    EXPECT_EQ(d.addressList[1].modbusAddress, 9);
    EXPECT_EQ(d.addressList[1].boxNumber, 4);
    EXPECT_EQ(d.addressList[1].armVersion, std::optional<uint16_t>(0x0405));

    // A count of 0 decodes to an empty list, which replaces the two records decoded before.
    ASSERT_EQ(Decode(Body(0x81, {0, 0})), 0);
    EXPECT_TRUE(Data().addressList.empty());
}

TEST_F(AddressDecoding, MalformedListsKeepTheSessionsList) {
    // A known list is put in the store first, so each failed decode below can be seen to leave it
    // unchanged.
    session.Store<AddressData>().Update([](AddressData& d) { d.addressList = {Record("KEEP", 5, 1, 4)}; });
    Bytes twoClaimedOneCarried{2, 1};
    for (uint8_t b : AnswerRecord("HVI2301A00000001", 1, 0, 5)) twoClaimedOneCarried.push_back(b);
    Bytes foreign = Body(0x81, {0, 0});
    // The first byte is changed after the checksum was computed, so this body no longer starts
    // with the 01 01 81 header.
    foreign[0] = 0x02;  // no 01 01 81 header
    struct Case {
        const char* name;
        Bytes body;
    } cases[] = {
        {"count beyond the records", Body(0x81, twoClaimedOneCarried)},
        {"no box byte", Body(0x81, {0})},
        {"no header", foreign},
    };
    for (const auto& c : cases) EXPECT_EQ(Decode(c.body), -1) << c.name;
    ASSERT_EQ(Data().addressList.size(), 1u);
    EXPECT_EQ(Data().addressList[0].serialNumber, "KEEP");
}

TEST_F(AddressDecoding, OptionsAreOneOnlyForTheByteOne) {
    // Only a byte equal to 1 is stored as 1, so the 2 becomes 0. The three-byte answer that
    // follows fails and keeps the earlier options.
    ASSERT_EQ(Decode(Body(0xB5, {1, 0, 2, 1})), 0);
    EXPECT_EQ(Data().acquisitionOptions, (std::array<uint8_t, 4>{1, 0, 0, 1}));
    EXPECT_EQ(Decode(Body(0xB5, {1, 1, 1})), -1);
    EXPECT_EQ(Data().acquisitionOptions, (std::array<uint8_t, 4>{1, 0, 0, 1}));
}

// ---- against the simulator over loopback

class AddressSession : public ::testing::Test {
protected:
    // The test support's SimSession connects a session to a simulator over loopback; a test runs
    // only if that succeeds.
    void SetUp() override { ASSERT_TRUE(link.Connect()); }
    TarnDataLog& S() { return *link.session; }
    std::vector<InverterAddressRecord> List() { return S().Store<AddressData>().Get().addressList; }
    test::SimSession link;
};

TEST_F(AddressSession, TheTableReadsBackAsWritten) {
    ASSERT_EQ(GetInverterAddressList(S()), 0);
    std::vector<InverterAddressRecord> list = List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].serialNumber, "HVI2301A00000001");
    EXPECT_EQ(list[0].modbusAddress, 1);
    EXPECT_EQ(list[2].modbusAddress, 3);
    // The simulator reports an ARM version of at least 4 for each inverter in its table.
    for (const auto& r : list) EXPECT_GE(r.armVersion.value_or(0), 4);

    // Reversed order and a new inverter, box number 6 for all.
    std::reverse(list.begin(), list.end());
    list.push_back(Record("HVI2301A00000009", 20));
    for (auto& r : list) r.boxNumber = 6;
    // The new order, the new inverter at address 20 and box 6 are written, then read back from the
    // logger. The comparison below runs against what was sent.
    ASSERT_EQ(SetInverterAddressList(S(), list), 0);
    ASSERT_EQ(GetInverterAddressList(S()), 0);
    const std::vector<InverterAddressRecord> back = List();
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].serialNumber, list[i].serialNumber) << i;
        EXPECT_EQ(back[i].modbusAddress, list[i].modbusAddress) << i;
        EXPECT_EQ(back[i].boxNumber, 6) << i;
    }
    // The logger knows the ARM version of the inverters it already polled.
    EXPECT_EQ(back[0].armVersion, list[0].armVersion);
    // The new inverter also comes back with an ARM version.
    EXPECT_TRUE(back[3].armVersion.has_value());

    // The status list follows the table.
    ASSERT_EQ(S().GetInverterList(), 0);
    ASSERT_EQ(S().Core().inverterList.size(), 4u);
    EXPECT_EQ(S().Core().inverterList[3].serial, "HVI2301A00000009");
}

TEST_F(AddressSession, AFailedGetKeepsTheList) {
    const std::vector<InverterAddressRecord> mine = {Record("MINE000000000001", 1, 2)};
    S().Store<AddressData>().Update([&](AddressData& d) { d.addressList = mine; });
    // Both a refusal and a corrupted checksum make the get return -1, and both leave the stored
    // list exactly as it was.
    link.sim.InjectFault(0x81, sim::Fault::Refuse(1));
    EXPECT_EQ(GetInverterAddressList(S()), -1);
    EXPECT_EQ(List(), mine);
    link.sim.InjectFault(0x81, sim::Fault::BadChecksum(1));
    EXPECT_EQ(GetInverterAddressList(S()), -1);
    EXPECT_EQ(List(), mine);
}

TEST_F(AddressSession, OversizedListsAreNotSent) {
    // The log is emptied so that RequestsOf(0x80) sees only this test's attempts. Both lists are
    // refused before any frame is sent.
    link.sim.ClearRequests();
    EXPECT_EQ(SetInverterAddressList(S(), std::vector<InverterAddressRecord>(256, Record("A", 1))), -1);
    EXPECT_EQ(SetInverterAddressList(S(), {Record("ABC12345678901234", 1)}), -1);
    EXPECT_TRUE(link.RequestsOf(0x80).empty());
}

TEST_F(AddressSession, OptionsReadBackAsSet) {
    ASSERT_EQ(SetAcquisitionOptions(S(), {1, 1, 0, 1}), 0);
    // The stored options are zeroed between the set and the get, so the values read back can only
    // have come from the logger.
    S().Store<AddressData>().Update([](AddressData& d) { d.acquisitionOptions = {}; });
    ASSERT_EQ(GetAcquisitionOptions(S()), 0);
    EXPECT_EQ(S().Store<AddressData>().Get().acquisitionOptions, (std::array<uint8_t, 4>{1, 1, 0, 1}));
}

TEST_F(AddressSession, RestartDropsTheLinkAndTheLoggerAnswersAgainLater) {
    // The simulator stays away for 300 ms after the restart request, long enough for the session
    // to see the link drop.
    link.sim.SetRestartDelay(300ms);
    link.sim.ClearRequests();
    const int connections = link.sim.Connections();
    ASSERT_EQ(S().RestartLogger(), 0);
    ASSERT_EQ(link.RequestsOf(0x99).size(), 1u);
    // The restart request carries no payload.
    EXPECT_TRUE(link.RequestsOf(0x99)[0].payload.empty());
    EXPECT_TRUE(test::WaitUntil([&] { return S().GetConnectionState() == kDisconnected; }));
    // The session finds the logger again once it is back.
    EXPECT_TRUE(test::WaitUntil([&] { return link.sim.Connections() > connections; }));
    EXPECT_FALSE(link.sim.Restarting());
    EXPECT_TRUE(test::WaitUntil([&] { return S().GetConnectionState() == kConnected; }));
    // A query succeeding after the reconnect shows that the logger answers again.
    EXPECT_EQ(GetAcquisitionOptions(S()), 0);
}

}  // namespace
}  // namespace kelvora
