#pragma once
#include <cstdint>
#include <span>

// Every function code the program sends, once, in hex. A request file names
// its codes from here and nowhere else. Kind: Set (SendCommand, acknowledge
// expected), Query (QueryCommand, data answer), Slow (SendSlowCommand), Raw
// (the connection thread's own exchange). Codes with a sub-command byte carry
// set and get variants under one code.
namespace kelvora::fn {

constexpr uint8_t kIdentify = 0x00;                  // Raw    session: serial number (versions 0, 2, 5)
constexpr uint8_t kSetLanAddresses = 0x02;           // Set    LAN: IP, mask, gateway, DNS
constexpr uint8_t kSetLoggerClock = 0x05;            // Slow   session: clock (versions 0, 2, 5)
constexpr uint8_t kGetPowerUnitInfo = 0x08;          // Query  session
constexpr uint8_t kGetLoggerVersion = 0x09;          // Query  session: also the keep-alive poll
constexpr uint8_t kGetRealTimeData = 0x0B;           // Query  session: 15 s wait
constexpr uint8_t kGetApnSettings = 0x0F;            // Query  session: version 2 only
constexpr uint8_t kGetInverterList = 0x10;           // Query  session
constexpr uint8_t kGetFirmwareVersion = 0x12;        // Query  session
constexpr uint8_t kSetDhcpMode = 0x16;               // Set    LAN
constexpr uint8_t kSendStartupRequest = 0x17;        // Set    session
constexpr uint8_t kGetFunctionSwitches = 0x18;       // Query  session
constexpr uint8_t kSetCtRatio = 0x1D;                // Set    LAN export control
constexpr uint8_t kGetScaledCounter = 0x1E;          // Query  session
constexpr uint8_t kGetNetworkSettings = 0x1F;        // Query  session
constexpr uint8_t kSetPortDeviceCounts = 0x21;       // Set    LAN ports (6-byte payload)
constexpr uint8_t kSetScbConfig = 0x21;              // Set    LAN SCB (4-byte payload), the same code
constexpr uint8_t kGetScbConfig = 0x24;              // Query  LAN SCB
constexpr uint8_t kSetScbConfigV5 = 0x25;            // Set    LAN SCB, version 5
constexpr uint8_t kSetRcrMode = 0x28;                // Set    LAN export control
constexpr uint8_t kSetDredMode = 0x33;               // Set    LAN export control
constexpr uint8_t kGetExportFunctionState = 0x34;    // Query  session
constexpr uint8_t kSetApn = 0x35;                    // Set    GPRS
constexpr uint8_t kGetSignalIntensity = 0x36;        // Query  GPRS
constexpr uint8_t kSetArcbMode = 0x40;               // Set    LAN export control
constexpr uint8_t kSetCapacityAndPowerLimit = 0x42;  // Set    LAN export control
constexpr uint8_t kGetInstalledCapacity = 0x43;      // Query  session
constexpr uint8_t kSetScbProtocol = 0x44;            // Set    LAN protocol choice
constexpr uint8_t kSetActivePower = 0x44;            // Set    power settings, the same code
constexpr uint8_t kSetPowerFactorOutput = 0x45;      // Set    power settings
constexpr uint8_t kCtAndPowerFactor = 0x46;          // Set/Query power settings: sub-command 1 set, 2 get
constexpr uint8_t kSetPowerCompensation = 0x47;      // Set    power settings
constexpr uint8_t kGetPowerFactorFeedback = 0x48;    // Query  power settings
constexpr uint8_t kEnvironment = 0x49;               // Set/Query environment: 1 config, 2 reset, 3 live values
constexpr uint8_t kSetProtocolSettings = 0x52;       // Set    protocol page
constexpr uint8_t kGetProtocolSettings = 0x53;       // Query  protocol page; the LAN page's GetScbProtocol
constexpr uint8_t kGetScbProtocol = 0x53;            // Query  LAN protocol choice, the same code
constexpr uint8_t kIdentifyOther = 0x61;             // Raw    session: serial number (other versions)
constexpr uint8_t kGetFirmwareVersionV1 = 0x63;      // Query  session, version 1
constexpr uint8_t kGetInverterListV1 = 0x64;         // Query  session, version 1
constexpr uint8_t kSetLoggerClockV1 = 0x68;          // Slow   session, version 1
constexpr uint8_t kSetInverterAddressList = 0x80;    // Set    inverter addresses
constexpr uint8_t kGetInverterAddressList = 0x81;    // Query  inverter addresses
constexpr uint8_t kSetScbProtocolV5 = 0x82;          // Set    LAN protocol choice, version 5
constexpr uint8_t kGetScbProtocolV5 = 0x83;          // Query  LAN protocol choice, version 5
constexpr uint8_t kRestartLogger = 0x99;             // Set    session (used by inverter addresses)
constexpr uint8_t kSetHvExportLimit = 0xA6;          // Set    LAN export control
constexpr uint8_t kGetHvExportLimit = 0xA7;          // Query  LAN export control
constexpr uint8_t kSetPtRatio = 0xA8;                // Set    LAN export control
constexpr uint8_t kGetPtRatio = 0xA9;                // Query  LAN export control
constexpr uint8_t kSetOvgrConfig = 0xAA;             // Set    LAN relays
constexpr uint8_t kGetOvgrConfig = 0xAB;             // Query  LAN relays
constexpr uint8_t kSetRprConfig = 0xAC;              // Set    LAN relays
constexpr uint8_t kGetRprConfig = 0xAD;              // Query  LAN relays
constexpr uint8_t kSetRemoteControlItem = 0xB0;      // Set    remote control
constexpr uint8_t kGetRemoteControlValues = 0xB1;    // Query  remote control
constexpr uint8_t kWriteModbusRegisters = 0xB2;      // Set    Modbus registers
constexpr uint8_t kReadModbusRegisters = 0xB3;       // Query  Modbus registers
constexpr uint8_t kSetAcquisitionOptions = 0xB4;     // Set    inverter addresses
constexpr uint8_t kGetAcquisitionOptions = 0xB5;     // Query  inverter addresses
constexpr uint8_t kMeterConfig = 0xBB;               // Set/Query meter: 1 set, 2 registers, 3 config
constexpr uint8_t kSetUkSafety = 0xBC;               // Set    power settings
constexpr uint8_t kResetCls = 0xBD;                  // Set    power settings
constexpr uint8_t kGetUkSafety = 0xBE;               // Query  power settings
constexpr uint8_t kSetMeterWiring = 0xBF;            // Set    power settings
constexpr uint8_t kGetMeterWiring = 0xC0;            // Query  power settings
constexpr uint8_t kSetCommTimeout = 0xC1;            // Set    power settings
constexpr uint8_t kGetCommTimeout = 0xC2;            // Query  power settings

// The distinct codes above, ascending, for the tests that hold the
// decoders and the simulator to this list.
inline constexpr uint8_t kAllCodes[] = {
    0x00, 0x02, 0x05, 0x08, 0x09, 0x0B, 0x0F, 0x10, 0x12, 0x16, 0x17, 0x18, 0x1D, 0x1E, 0x1F, 0x21, 0x24,
    0x25, 0x28, 0x33, 0x34, 0x35, 0x36, 0x40, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x52, 0x53,
    0x61, 0x63, 0x64, 0x68, 0x80, 0x81, 0x82, 0x83, 0x99, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2,
};
inline constexpr std::span<const uint8_t> AllCodes() { return kAllCodes; }

}  // namespace kelvora::fn
