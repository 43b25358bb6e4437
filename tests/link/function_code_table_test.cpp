// The one table of function codes: its rows, the distinct codes derived from
// it, the simulator's handlers registered from it and the names it gives the
// diagnostic lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/function_codes.h"
#include "log/diag_log.h"
#include "platform/codepage.h"
#include "sim/handler_table.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

// Codes that two rows share on purpose: one request on the wire, sent by two
// pages with different payloads.
const std::map<uint8_t, std::set<std::string>> kSharedCodes = {
    {0x21, {"SetPortDeviceCounts", "SetScbConfig"}},
    {0x44, {"SetScbProtocol", "SetActivePower"}},
    {0x53, {"GetProtocolSettings", "GetScbProtocol"}},
};

TEST(FunctionCodeTable, NamesAreUniqueAndCodesOnlySharedWhereMeant) {
    std::set<std::string> names;
    std::map<uint8_t, std::set<std::string>> byCode;
    for (const fn::Function& f : fn::kFunctions) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name << " is in the table twice";
        byCode[f.code].insert(f.name);
    }
    for (const auto& [code, rows] : byCode) {
        if (rows.size() == 1) continue;
        const auto shared = kSharedCodes.find(code);
        ASSERT_NE(shared, kSharedCodes.end()) << "0x" << std::hex << int(code) << " is in the table twice";
        EXPECT_EQ(rows, shared->second);
        // Rows that share a code share what kind of exchange it is.
        std::set<fn::Kind> kinds;
        for (const fn::Function& f : fn::kFunctions)
            if (f.code == code) kinds.insert(f.kind);
        EXPECT_EQ(kinds.size(), 1u) << "0x" << std::hex << int(code);
    }
}

TEST(FunctionCodeTable, AllCodesAreTheTablesDistinctCodesAscending) {
    std::set<uint8_t> distinct;
    for (const fn::Function& f : fn::kFunctions) distinct.insert(f.code);
    const std::vector<uint8_t> expected(distinct.begin(), distinct.end());
    const std::vector<uint8_t> all(fn::AllCodes().begin(), fn::AllCodes().end());
    EXPECT_EQ(all, expected);
    // The named constants are the rows' codes.
    EXPECT_EQ(fn::kSetPowerFactorOutput, 0x45);
    EXPECT_EQ(fn::kGetCommTimeout, 0xC2);
    EXPECT_EQ(fn::kIdentify, 0x00);
}

TEST(FunctionCodeTable, FunctionNamesJoinSharedRowsAndLeaveUnknownCodesEmpty) {
    struct Case {
        uint8_t code;
        std::string name;
    };
    const Case cases[] = {
        {0x00, "Identify"},
        {0x45, "SetPowerFactorOutput"},
        {0x44, "SetScbProtocol/SetActivePower"},
        {0x21, "SetPortDeviceCounts/SetScbConfig"},
        {0xC2, "GetCommTimeout"},
        {0x01, ""},
        {0xFF, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(fn::FunctionName(c.code), c.name) << int(c.code);
}

// Every code the link asks a data answer of is answered by the simulator at
// some logger version, and each by a handler of its own.
TEST(FunctionCodeTable, TheSimulatorAnswersEveryQueryCode) {
    const sim::HandlerTable handlers = sim::BuildHandlerTable();
    for (const fn::Function& f : fn::kFunctions) {
        if (f.kind != fn::Kind::kQuery && f.kind != fn::Kind::kSetAndQuery) continue;
        bool answered = false;
        for (int version : {0, 1, 2, 5}) answered = answered || handlers.Find(f.code, version) != nullptr;
        EXPECT_TRUE(answered) << f.name << " is answered by no logger version";
    }
    EXPECT_TRUE(handlers.Duplicates().empty());
}

// A diagnostic line names the function beside its hex code.
TEST(FunctionCodeTable, DiagnosticLinesNameTheFunction) {
    test::TempDir dir;
    diaglog::Redirect(dir.File("names.log"));
    {
        test::SimSession link;
        ASSERT_TRUE(link.Connect());
        link.sim.InjectFault(fn::kGetCommTimeout, sim::Fault::Refuse(1));
        EXPECT_NE(link.session->QueryCommand(BuildRequest(fn::kGetCommTimeout)), 0);
    }
    diaglog::Redirect("");
    const std::string log = platform::Utf16LeToUtf8(test::ReadFile(dir.File("names.log")));
    EXPECT_NE(log.find("Enter(01 C2)"), std::string::npos) << log;
    EXPECT_NE(log.find("[GetCommTimeout]"), std::string::npos) << log;
    EXPECT_NE(log.find("Refused(01 C2)"), std::string::npos) << log;
}

}  // namespace
}  // namespace kelvora
