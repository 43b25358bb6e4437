// The function-code table against the decoders and the logger simulator: a
// code the link sends without a simulator handler fails here, so a
// forgotten handlers_<page>.cpp shows at once.
#include "link/function_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "link/Decoders.h"
#include "sim/handler_table.h"

namespace kelvora {
namespace {

TEST(FunctionCodes, TheTableIsAscendingAndUnique) {
    const auto codes = fn::AllCodes();
    EXPECT_TRUE(std::adjacent_find(codes.begin(), codes.end(), [](uint8_t a, uint8_t b) { return a >= b; }) ==
                codes.end());
}

TEST(FunctionCodes, EveryCodeHasASimulatorHandler) {
    const sim::HandlerTable handlers = sim::BuildHandlerTable();
    const std::vector<uint8_t> handled = handlers.Codes();
    const std::set<uint8_t> table(fn::AllCodes().begin(), fn::AllCodes().end());
    for (uint8_t code : fn::AllCodes())
        EXPECT_TRUE(std::find(handled.begin(), handled.end(), code) != handled.end())
            << "0x" << std::hex << int(code) << " has no simulator handler";
    // The simulator answers nothing the link never sends.
    for (uint8_t code : handled) EXPECT_TRUE(table.count(code)) << "0x" << std::hex << int(code);
    EXPECT_TRUE(handlers.Duplicates().empty());
}

TEST(FunctionCodes, EveryDecoderBelongsToACodeOfTheTable) {
    const std::set<uint8_t> table(fn::AllCodes().begin(), fn::AllCodes().end());
    const DecoderTable decoders = BuildDecoderTable();
    for (const auto& [code, decoder] : decoders.Entries())
        EXPECT_TRUE(table.count(code)) << "0x" << std::hex << int(code);
}

}  // namespace
}  // namespace kelvora
