#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Every function code the program sends, once, in hex: the one table the
// link's requests and the logger simulator's handlers both name their codes
// from (target kelvora_function_codes). A row is X(code, Name, kind) and
// makes fn::kName. Kind: kSet (SendCommand, acknowledge expected), kQuery
// (QueryCommand, data answer), kSlow (SendSlowCommand), kRaw (the connection
// thread's own exchange), kSetAndQuery (a sub-command byte carries set and
// get variants under one code). A code two rows share is one request on the
// wire that two pages send with different payloads.
#define KELVORA_FUNCTION_CODES(X)                                                               \
    X(0x00, Identify, kRaw)                 /* session: serial number (versions 0, 2, 5) */     \
    X(0x02, SetLanAddresses, kSet)          /* LAN: IP, mask, gateway, DNS */                   \
    X(0x05, SetLoggerClock, kSlow)          /* session: clock (versions 0, 2, 5) */             \
    X(0x08, GetPowerUnitInfo, kQuery)       /* session */                                       \
    X(0x09, GetLoggerVersion, kQuery)       /* session: also the keep-alive poll */             \
    X(0x0B, GetRealTimeData, kQuery)        /* session: 15 s wait */                            \
    X(0x0F, GetApnSettings, kQuery)         /* session: version 2 only */                       \
    X(0x10, GetInverterList, kQuery)        /* session */                                       \
    X(0x12, GetFirmwareVersion, kQuery)     /* session */                                       \
    X(0x16, SetDhcpMode, kSet)              /* LAN */                                           \
    X(0x17, SendStartupRequest, kSet)       /* session */                                       \
    X(0x18, GetFunctionSwitches, kQuery)    /* session */                                       \
    X(0x1D, SetCtRatio, kSet)               /* LAN export control */                            \
    X(0x1E, GetScaledCounter, kQuery)       /* session */                                       \
    X(0x1F, GetNetworkSettings, kQuery)     /* session */                                       \
    X(0x21, SetPortDeviceCounts, kSet)      /* LAN ports (6-byte payload) */                    \
    X(0x21, SetScbConfig, kSet)             /* LAN SCB (4-byte payload), the same code */       \
    X(0x24, GetScbConfig, kQuery)           /* LAN SCB */                                       \
    X(0x25, SetScbConfigV5, kSet)           /* LAN SCB, version 5 */                            \
    X(0x28, SetRcrMode, kSet)               /* LAN export control */                            \
    X(0x33, SetDredMode, kSet)              /* LAN export control */                            \
    X(0x34, GetExportFunctionState, kQuery) /* session */                                       \
    X(0x35, SetApn, kSet)                   /* GPRS */                                          \
    X(0x36, GetSignalIntensity, kQuery)     /* GPRS */                                          \
    X(0x40, SetArcbMode, kSet)              /* LAN export control */                            \
    X(0x42, SetCapacityAndPowerLimit, kSet) /* LAN export control */                            \
    X(0x43, GetInstalledCapacity, kQuery)   /* session */                                       \
    X(0x44, SetScbProtocol, kSet)           /* LAN protocol choice */                           \
    X(0x44, SetActivePower, kSet)           /* power settings, the same code */                 \
    X(0x45, SetPowerFactorOutput, kSet)     /* power settings */                                \
    X(0x46, CtAndPowerFactor, kSetAndQuery) /* power settings: sub-command 1 set, 2 get */      \
    X(0x47, SetPowerCompensation, kSet)     /* power settings */                                \
    X(0x48, GetPowerFactorFeedback, kQuery) /* power settings */                                \
    X(0x49, Environment, kSetAndQuery)      /* environment: 1 config, 2 reset, 3 live values */ \
    X(0x52, SetProtocolSettings, kSet)      /* protocol page */                                 \
    X(0x53, GetProtocolSettings, kQuery)    /* protocol page; the LAN page's GetScbProtocol */  \
    X(0x53, GetScbProtocol, kQuery)         /* LAN protocol choice, the same code */            \
    X(0x61, IdentifyOther, kRaw)            /* session: serial number (other versions) */       \
    X(0x63, GetFirmwareVersionV1, kQuery)   /* session, version 1 */                            \
    X(0x64, GetInverterListV1, kQuery)      /* session, version 1 */                            \
    X(0x68, SetLoggerClockV1, kSlow)        /* session, version 1 */                            \
    X(0x80, SetInverterAddressList, kSet)   /* inverter addresses */                            \
    X(0x81, GetInverterAddressList, kQuery) /* inverter addresses */                            \
    X(0x82, SetScbProtocolV5, kSet)         /* LAN protocol choice, version 5 */                \
    X(0x83, GetScbProtocolV5, kQuery)       /* LAN protocol choice, version 5 */                \
    X(0x99, RestartLogger, kSet)            /* session (used by inverter addresses) */          \
    X(0xA6, SetHvExportLimit, kSet)         /* LAN export control */                            \
    X(0xA7, GetHvExportLimit, kQuery)       /* LAN export control */                            \
    X(0xA8, SetPtRatio, kSet)               /* LAN export control */                            \
    X(0xA9, GetPtRatio, kQuery)             /* LAN export control */                            \
    X(0xAA, SetOvgrConfig, kSet)            /* LAN relays */                                    \
    X(0xAB, GetOvgrConfig, kQuery)          /* LAN relays */                                    \
    X(0xAC, SetRprConfig, kSet)             /* LAN relays */                                    \
    X(0xAD, GetRprConfig, kQuery)           /* LAN relays */                                    \
    X(0xB0, SetRemoteControlItem, kSet)     /* remote control */                                \
    X(0xB1, GetRemoteControlValues, kQuery) /* remote control */                                \
    X(0xB2, WriteModbusRegisters, kSet)     /* Modbus registers */                              \
    X(0xB3, ReadModbusRegisters, kQuery)    /* Modbus registers */                              \
    X(0xB4, SetAcquisitionOptions, kSet)    /* inverter addresses */                            \
    X(0xB5, GetAcquisitionOptions, kQuery)  /* inverter addresses */                            \
    X(0xBB, MeterConfig, kSetAndQuery)      /* meter: 1 set, 2 registers, 3 config */           \
    X(0xBC, SetUkSafety, kSet)              /* power settings */                                \
    X(0xBD, ResetCls, kSet)                 /* power settings */                                \
    X(0xBE, GetUkSafety, kQuery)            /* power settings */                                \
    X(0xBF, SetMeterWiring, kSet)           /* power settings */                                \
    X(0xC0, GetMeterWiring, kQuery)         /* power settings */                                \
    X(0xC1, SetCommTimeout, kSet)           /* power settings */                                \
    X(0xC2, GetCommTimeout, kQuery)         /* power settings */

namespace kelvora::fn {

enum class Kind { kSet, kQuery, kSlow, kRaw, kSetAndQuery };

struct Function {
    uint8_t code;
    const char* name;
    Kind kind;
};

#define KELVORA_FN_CONSTANT(code, name, kind) constexpr uint8_t k##name = code;
KELVORA_FUNCTION_CODES(KELVORA_FN_CONSTANT)
#undef KELVORA_FN_CONSTANT

// The table's rows, in its order.
#define KELVORA_FN_ROW(code, name, kind) Function{code, #name, Kind::kind},
inline constexpr Function kFunctions[] = {KELVORA_FUNCTION_CODES(KELVORA_FN_ROW)};
#undef KELVORA_FN_ROW

namespace detail {
constexpr std::array<bool, 256> CodesUsed() {
    std::array<bool, 256> used{};
    for (const Function& f : kFunctions) used[f.code] = true;
    return used;
}
constexpr size_t DistinctCount() {
    size_t n = 0;
    for (bool used : CodesUsed()) n += used ? 1 : 0;
    return n;
}
constexpr std::array<uint8_t, DistinctCount()> DistinctCodes() {
    std::array<uint8_t, DistinctCount()> out{};
    const auto used = CodesUsed();
    size_t n = 0;
    for (size_t code = 0; code < used.size(); ++code)
        if (used[code]) out[n++] = static_cast<uint8_t>(code);
    return out;
}
}  // namespace detail

// The distinct codes of the table, ascending, for the tests that hold the
// decoders and the simulator to it.
inline constexpr auto kAllCodes = detail::DistinctCodes();
inline constexpr std::span<const uint8_t> AllCodes() { return kAllCodes; }

// The name of a code for diagnostic lines: the rows' names joined with '/'
// where rows share the code ("SetScbProtocol/SetActivePower"), "" for a code
// the table does not hold.
inline const std::string& FunctionName(uint8_t code) {
    static const std::array<std::string, 256> names = [] {
        std::array<std::string, 256> n;
        for (const Function& f : kFunctions) {
            std::string& name = n[f.code];
            if (!name.empty()) name += '/';
            name += f.name;
        }
        return n;
    }();
    return names[code];
}

}  // namespace kelvora::fn
