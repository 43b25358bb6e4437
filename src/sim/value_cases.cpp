/*
 * Puts named test readings into a logger simulator's state. ValueCaseNames pairs each command-line
 * name with a ValueCase, ValueCaseNamed looks a name up, and ApplyValueCase hands the case to one
 * helper per case. Each helper edits one or more state objects in place through
 * LoggerSimulator::WithState. Whatever it does not touch keeps its current value, so the outcome
 * depends on the state at the time of the call.
 */
#include "sim/value_cases.h"

#include <cstring>

#include "sim/LoggerSimulator.h"
#include "sim/handlers_environment.h"
#include "sim/handlers_meter.h"
#include "sim/handlers_modbus.h"
#include "sim/handlers_protocol.h"

namespace kelvora::sim {

namespace {

constexpr uint16_t kGridWaitTimeRegister = 41530;

// Copies the 32-bit pattern into a float with memcpy, so the float carries exactly these bits, its
// low byte included.
float FloatOfBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void ApplyNakTail(LoggerSimulator& sim) {
    sim.WithState<ModbusState>([](ModbusState& s) {
        // Every bank gets the value, whatever its serial.
        for (auto& [serial, bank] : s.banks) bank[kGridWaitTimeRegister] = 21;
        // Only the last address entry changes; with an empty list the ARM version is left as it
        // is.
        if (!s.addressList.empty()) s.addressList.back().armVersion = 21;
    });
    sim.WithState<MeterState>([](MeterState& s) {
        // Starts from the current values, so only the last quantity differs in the held set.
        std::array<float, MeterState::kQuantities> values = s.Values();
        values[MeterState::kQuantities - 1] = FloatOfBits(0x3F4CCC15);  // 0.79999, shown 0.800
        s.heldValues = values;
    });
    // The four bytes are given in the reversed order in which they are sent.
    sim.WithState<ProtocolState>([](ProtocolState& s) { s.reversedAddresses[2] = {30, 1, 16, 21}; });
    sim.WithState<EnvironmentState>([](EnvironmentState& s) { s.raw[5] = 0x3015; });
}

void ApplyBelowZero(LoggerSimulator& sim) {
    sim.WithState<EnvironmentState>([](EnvironmentState& s) {
        s.raw[2] = 0xFFCE;  // -50
        s.raw[3] = 0xFF85;  // -123
    });
}

void ApplyUnlistedPrecision(LoggerSimulator& sim) {
    sim.WithState<MeterState>([](MeterState& s) {
        // Index 3 gets 5 thousandths; the last quantity gets the value the enum describes.
        s.precisionThousandths[3] = 5;
        s.precisionThousandths[MeterState::kQuantities - 1] = 0x115;
    });
}

}  // namespace

const std::vector<ValueCaseName>& ValueCaseNames() {
    // Built once, on the first call, and returned by reference, so the reference stays valid for
    // the rest of the program.
    static const std::vector<ValueCaseName> names = {
        {"nak-tail", ValueCase::kNakTail},
        {"below-zero", ValueCase::kBelowZero},
        {"unlisted-precision", ValueCase::kUnlistedPrecision},
    };
    return names;
}

std::optional<ValueCase> ValueCaseNamed(const std::string& name) {
    // A linear scan that compares exactly and is case-sensitive; an unknown name gives nullopt.
    for (const ValueCaseName& n : ValueCaseNames())
        if (name == n.name) return n.valueCase;
    return std::nullopt;
}

void ApplyValueCase(LoggerSimulator& sim, ValueCase valueCase) {
    // There is no default, so a value outside the enum changes nothing.
    switch (valueCase) {
        case ValueCase::kNakTail:
            return ApplyNakTail(sim);
        case ValueCase::kBelowZero:
            return ApplyBelowZero(sim);
        case ValueCase::kUnlistedPrecision:
            return ApplyUnlistedPrecision(sim);
    }
}

}  // namespace kelvora::sim
