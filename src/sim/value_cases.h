#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kelvora::sim {

class LoggerSimulator;

// Readings a logger may well send that a careless client misreads. Each case
// puts its values into the model at once; apply it after SetInverters, which
// gives every inverter its factory registers again.
enum class ValueCase {
    // Answers whose last byte is 0x15 and is data: the grid waiting time
    // (register 41530) of every inverter is 21 s, the meter's total power
    // factor a single whose low byte is 0x15 (0.800), the last inverter's ARM
    // version 21, "agc2 ip" 21.16.1.30 (sent reversed, 21 last) and the daily
    // irradiation raw 0x3015 (12.309 MJ/m2).
    kNakTail,
    // Ambient temperature -5.0 °C (raw 0xFFCE), module temperature -12.3 °C
    // (raw 0xFF85).
    kBelowZero,
    // Meter precisions no item of the page lists: 0.005 for the phase A
    // current and 0.277 for the total power factor (0x115 thousandths, so the
    // register table's answer ends in 0x15 too).
    kUnlistedPrecision,
};

struct ValueCaseName {
    const char* name;  // as harvo-sim --values takes it
    ValueCase valueCase;
};
const std::vector<ValueCaseName>& ValueCaseNames();
std::optional<ValueCase> ValueCaseNamed(const std::string& name);

void ApplyValueCase(LoggerSimulator& sim, ValueCase valueCase);

}  // namespace kelvora::sim
