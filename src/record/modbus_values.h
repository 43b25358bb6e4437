#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The ranges of what the Modbus pages' typed numbers travel in, and the
// readings Page::ReadTypedWhole does not cover.
namespace kelvora::modbus_values {

// A register value: -32768..65535, a negative value travelling as its two's
// complement (the signed registers of the curves).
constexpr double kMinRegisterValue = -32768;
constexpr double kMaxRegisterValue = 65535;
// Modbus slave addresses.
constexpr double kMinSlave = 1;
constexpr double kMaxSlave = 247;
constexpr double kMaxBoxNumber = 255;
constexpr double kMaxRegisterAddress = 65535;
// One Modbus read and one write.
constexpr double kMaxReadCount = 125;
constexpr double kMaxWriteCount = 123;

// A slave address typed: a whole number 1..247, or nothing.
std::optional<uint8_t> SlaveAddress(const std::string& text);

// The words of a data text: values separated by runs of blanks, blanks
// around them ignored. An empty text has no words.
std::vector<std::string> SplitAtSpaces(const std::string& text);

}  // namespace kelvora::modbus_values
