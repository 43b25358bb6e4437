#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the typed texts of the Modbus register pages and of the address page's
// register rows become the numbers sent. A text that is not a whole number,
// or does not fit the field it travels in, gives no value: the page refuses
// it and sends nothing.
namespace kelvora::modbus_values {

// A register value: -32768..65535, a negative value travelling as its two's
// complement (the signed registers of the curves).
constexpr long kMinRegisterValue = -32768;
constexpr long kMaxRegisterValue = 65535;
// Modbus slave addresses.
constexpr long kMinSlave = 1;
constexpr long kMaxSlave = 247;
constexpr long kMaxBoxNumber = 255;
constexpr long kMaxRegisterAddress = 65535;
// One Modbus read and one write.
constexpr long kMaxReadCount = 125;
constexpr long kMaxWriteCount = 123;

// A whole number written in decimal with an optional sign, blanks around it
// allowed; nullopt for anything else (empty, letters, fractions, overflow).
std::optional<long> WholeNumber(const std::string& text);
// WholeNumber within [low, high].
std::optional<long> NumberIn(const std::string& text, long low, long high);

std::optional<uint16_t> RegisterWord(const std::string& text);
std::optional<uint8_t> SlaveAddress(const std::string& text);
std::optional<uint8_t> BoxNumber(const std::string& text);
std::optional<uint16_t> RegisterAddress(const std::string& text);
std::optional<uint16_t> ReadCount(const std::string& text);
std::optional<uint16_t> WriteCount(const std::string& text);

// The words of a data text: values separated by runs of spaces, blanks
// around them ignored. An empty text has no words.
std::vector<std::string> SplitAtSpaces(const std::string& text);

// "%d" of a register, as a signed 16-bit number where the register is signed.
std::string RegisterText(uint16_t word, bool isSigned);

}  // namespace kelvora::modbus_values
