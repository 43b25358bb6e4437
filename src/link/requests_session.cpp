// Requests the session sends itself, and the decoders of their answers.
#include <cstdio>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/function_codes.h"
#include "link/text_format.h"
#include "log/diag_log.h"
#include "platform/process.h"

namespace kelvora {
namespace {

// Versions 0, 2 and 5 share the base function codes; callers test version 1 separately and treat
// every other version as unsupported.
bool UsesBaseCodes(int version) { return version == 0 || version == 2 || version == 5; }

// "%.Nf" of a value.
std::string Fixed(int decimals, double v) { return FormatText("%.*f", decimals, v); }

// ---- decoders

int DecodeLoggerVersion(TarnDataLog& s, BodyReader& r) {
    // The version byte sits at body offset 3; Ok() tells whether that read fell inside the body.
    uint8_t version = r.U8(3);
    if (!r.Ok()) return -1;
    TARN_LOG(2, "Out (%02X %02X ) %d", r.U8(1), r.U8(2), platform::ThreadId());
    s.UpdateCore([&](CoreData& d) { d.loggerVersion = version; });
    return 0;
}

int DecodeFirmwareVersion(TarnDataLog& s, BodyReader& r) {
    // Twelve bytes of text from offset 3; both the base and the V1 firmware codes are registered
    // to this decoder, so the two answers share this layout.
    std::string text = r.Text(3, 12);
    if (!r.Ok()) return -1;
    s.SetFirmwareVersion(text);
    return 0;
}

int DecodeInverterList(TarnDataLog& s, BodyReader& r) {
    // The function code is read from the answer itself, so one decoder serves both the base and
    // the V1 inverter list, and the header check compares against whichever arrived.
    uint8_t function = r.U8(2);
    if (!r.HasHeader(function)) return -1;
    if (function == fn::kGetInverterList) TARN_LOG(2, "Out (%02X %02X) %d", r.U8(1), r.U8(2), platform::ThreadId());
    std::vector<InverterEntry> list;
    int count = r.U8(3);
    // Each entry takes 17 bytes, a 16-byte serial and then a status byte, so entry k starts at 4 +
    // 17k; entry 1 has its serial at 21 and its status at 37.
    for (int k = 0; k < count; ++k) {
        InverterEntry e;
        e.serial = r.Text(4 + 17 * static_cast<size_t>(k), 16);
        e.status = r.U8(20 + 17 * static_cast<size_t>(k));
        list.push_back(e);
    }
    if (!r.Ok()) return -1;  // the count points beyond the body
    // The whole list is replaced, with an empty one when the count byte is zero.
    s.UpdateCore([&](CoreData& d) { d.inverterList = list; });
    // Only an empty answer to the base code logs the raw body and the logger version.
    if (function == fn::kGetInverterList && list.empty()) {
        TARN_LOG(2, "逆变器列表(%s) !", r.Hex().c_str());
        TARN_LOG(2, "Harvo版本号(%d) !", s.LoggerVersion());
    }
    return 0;
}

int DecodeNetworkSettings(TarnDataLog& s, BodyReader& r) {
    std::string texts[4];
    for (int i = 0; i < 4; ++i) {
        // Four addresses of four octets each from offset 3, so address i starts at 3, 7, 11 or 15,
        // and its octets are printed in the order received.
        size_t at = 3 + 4 * static_cast<size_t>(i);
        texts[i] = FormatText("%d.%d.%d.%d", r.U8(at), r.U8(at + 1), r.U8(at + 2), r.U8(at + 3));
    }
    if (!r.Ok()) return -1;
    s.UpdateCore([&](CoreData& d) {
        for (int i = 0; i < 4; ++i) d.networkTexts[i] = texts[i];
    });
    return 0;
}

int DecodeApnSettings(TarnDataLog& s, BodyReader& r) {
    constexpr size_t kMaxApnText = 99;
    // Three length-prefixed strings: the APN length at 5 with its text from 6, the user length at
    // l1 + 8, and the password length at l1 + l2 + 11. For example, l1 = 4 puts the user length at
    // 12 and its text at 13.
    size_t l1 = r.U8(5);
    std::string apn = r.Text(6, l1);
    size_t l2 = r.U8(l1 + 8);
    std::string user = r.Text(l1 + 9, l2);
    size_t l3 = r.U8(l1 + l2 + 11);
    std::string password = r.Text(l1 + l2 + 12, l3);
    if (!r.Ok()) return -1;
    s.UpdateCore([&](CoreData& d) {
        // Each text is cut to at most 99 characters before it is stored.
        d.apnTexts[0] = apn.substr(0, kMaxApnText);
        d.apnTexts[1] = user.substr(0, kMaxApnText);
        d.apnTexts[2] = password.substr(0, kMaxApnText);
    });
    return 0;
}

int DecodeFunctionSwitches(TarnDataLog& s, BodyReader& r) {
    uint8_t dhcp = r.U8(3), arcb = r.U8(4);
    if (!r.Ok()) return -1;
    s.UpdateCore([&](CoreData& d) {
        // Only 1 and 2 change a flag; any other byte keeps the setting read before.
        if (dhcp == 1) d.dhcpEnabled = true;
        if (dhcp == 2) d.dhcpEnabled = false;
        if (arcb == 1) d.arcbEnabled = true;
        if (arcb == 2) d.arcbEnabled = false;
    });
    return 0;
}

int DecodePowerUnit(TarnDataLog& s, BodyReader& r) {
    uint8_t unit = r.U8(4);
    if (!r.Ok()) return -1;
    // Any unit byte other than 1 sets powerInKw to false.
    s.UpdateCore([&](CoreData& d) { d.powerInKw = unit == 1; });
    return 0;
}

int DecodeScaledCounter(TarnDataLog&, BodyReader&) { return 0; }

int DecodeExportFunctionState(TarnDataLog& s, BodyReader& r) {
    uint8_t mode = r.U8(3);
    if (!r.Ok()) return -1;
    struct Flags {
        bool arcb, dred, rcr, hv, compensation;
    };
    Flags f{};
    // The mode byte selects a fixed combination of five flags. Modes missing from this table leave
    // f zero-initialised.
    switch (mode) {
        case 1:
            f = {true, false, false, false, false};
            break;
        case 2:
            f = {false, true, false, false, false};
            break;
        case 3:
            f = {true, true, false, false, false};
            break;
        case 4:
            f = {false, true, false, true, false};
            break;
        case 8:
            f = {false, false, true, false, false};
            break;
        case 9:
            f = {true, false, true, false, false};
            break;
        case 10:
            f = {false, true, true, false, false};
            break;
        case 11:
            f = {true, true, false, true, false};
            break;
        case 16:
            f = {false, false, false, false, true};
            break;
        default:
            break;
    }
    // All five flags are written on every answer, so an unknown mode switches every one of them
    // off.
    s.UpdateCore([&](CoreData& d) {
        d.arcbEnabled = f.arcb;
        d.dredEnabled = f.dred;
        d.rcrEnabled = f.rcr;
        d.hvExportLimitEnabled = f.hv;
        d.PowerCompensationFlag = f.compensation;
    });
    return 0;
}

int DecodeRealTimeData(TarnDataLog& s, BodyReader& r) {
    TARN_LOG(2, "Out (%02X %02X) %d", r.U8(1), r.U8(2), platform::ThreadId());
    // The failure log records the raw body, both for a wrong header and for a body too short for
    // the eleven values.
    if (!r.HasHeader(fn::kGetRealTimeData)) {
        TARN_LOG(2, "刷新实时数据失败(%s) !", r.Hex().c_str());
        return -1;
    }
    float v[11];
    int32_t raw[11];
    // Eleven signed 32-bit values, four bytes each, from offset 3; a twelfth is derived below.
    for (int i = 0; i < 11; ++i) {
        raw[i] = r.S32(3 + 4 * static_cast<size_t>(i));
        v[i] = static_cast<float>(raw[i]);
    }
    if (!r.Ok()) {
        TARN_LOG(2, "刷新实时数据失败(%s) !", r.Hex().c_str());
        return -1;
    }
    bool odd = false;
    // A value below -10 among the first nine only logs decimal and hex dumps; the data is still
    // stored.
    for (int i = 0; i < 9; ++i) odd = odd || v[i] < -10;
    if (odd) {
        TARN_LOG(2, "刷新实时数据(十进制)(%f)(%f)(%f)(%f)(%f)(%f)(%f) !", v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        TARN_LOG(2, "刷新实时数据(十六进制)(%s) !", r.Hex().c_str());
    }
    std::string t[12];
    // Indexes 0–2 divide by 10 with one decimal, 3–5 by 100 with two, and 6–10 by 1000 with three;
    // raw 2305 at index 0 shows as "230.5".
    for (int i = 0; i < 3; ++i) t[i] = Fixed(1, v[i] / 10.0f);
    for (int i = 3; i < 6; ++i) t[i] = Fixed(2, v[i] / 100.0f);
    for (int i = 6; i < 11; ++i) t[i] = Fixed(3, v[i] / 1000.0f);
    // The twelfth value is v[10] minus v[9]; a negative difference shows as "0.0" and is stored as
    // 0.
    float load = v[10] - v[9];
    t[11] = load < 0 ? "0.0" : Fixed(3, load / 1000.0f);
    // The numbers from the logger's whole values, which the texts round
    // through singles.
    double n[12];
    // The stored numbers divide the raw integers in double, so large counts avoid the float
    // rounding that the texts go through.
    for (int i = 0; i < 11; ++i) n[i] = raw[i] / (i < 3 ? 10.0 : i < 6 ? 100.0 : 1000.0);
    // The subtraction runs in int64_t, so raw[10] - raw[9] cannot overflow 32 bits.
    n[11] = load < 0 ? 0.0 : (int64_t{raw[10]} - raw[9]) / 1000.0;
    s.UpdateCore([&](CoreData& d) {
        for (int i = 0; i < 12; ++i) {
            d.realTimeTexts[i] = t[i];
            d.realTimeValues[i] = n[i];
        }
    });
    return 0;
}

int DecodeInstalledCapacity(TarnDataLog& s, BodyReader& r) {
    // The raw body is logged once before the reads and again after they succeed.
    if (!r.HasHeader(fn::kGetInstalledCapacity)) return -1;
    std::string hex = r.Hex();
    TARN_LOG(2, "读取装机容量(%s) !", hex.c_str());
    uint8_t p0 = r.U8(3);
    // Capacity at offset 4 and CT at 8 are unsigned; the limit at 12 is signed. The byte at 3 sets
    // dredEnabled only when it equals 1.
    uint32_t capacity = r.U32(4);
    uint32_t ct = r.U32(8);
    const int32_t limitRaw = r.S32(12);
    float limit = static_cast<float>(limitRaw);
    if (!r.Ok()) return -1;
    TARN_LOG(2, "读取装机容量(%s) !", hex.c_str());
    // Capacity or CT above 1000000 only logs a warning; the values are still stored.
    if (capacity > 1000000 || ct > 1000000) TARN_LOG(2, "读取装机容量异常(%s) !", hex.c_str());
    const std::string ctText = FormatText("%ld", static_cast<long>(ct));
    // Capacity 50000 shows as "50.000" and is stored as 50.0, while CT stays a whole count in both
    // its text and its value.
    std::string capText = Fixed(3, capacity / 1000.0);
    std::string limitText = Fixed(3, limit / 1000.0f);
    s.UpdateCore([&](CoreData& d) {
        d.capacityTexts[0] = capText;
        d.capacityTexts[1] = ctText;
        d.capacityTexts[2] = limitText;
        d.capacityValues[0] = capacity / 1000.0;
        d.capacityValues[1] = ct;
        d.capacityValues[2] = limitRaw / 1000.0;
        d.dredEnabled = p0 == 1;
    });
    return 0;
}

}  // namespace

// Maps each query code to its decoder; each V1 code reuses its base decoder.
void RegisterSessionDecoders(DecoderTable& t) {
    t.Register(fn::kGetLoggerVersion, DecodeLoggerVersion);
    t.Register(fn::kGetFirmwareVersion, DecodeFirmwareVersion);
    t.Register(fn::kGetFirmwareVersionV1, DecodeFirmwareVersion);
    t.Register(fn::kGetInverterList, DecodeInverterList);
    t.Register(fn::kGetInverterListV1, DecodeInverterList);
    t.Register(fn::kGetNetworkSettings, DecodeNetworkSettings);
    t.Register(fn::kGetApnSettings, DecodeApnSettings);
    t.Register(fn::kGetFunctionSwitches, DecodeFunctionSwitches);
    t.Register(fn::kGetPowerUnitInfo, DecodePowerUnit);
    t.Register(fn::kGetScaledCounter, DecodeScaledCounter);
    t.Register(fn::kGetExportFunctionState, DecodeExportFunctionState);
    t.Register(fn::kGetRealTimeData, DecodeRealTimeData);
    t.Register(fn::kGetInstalledCapacity, DecodeInstalledCapacity);
}

// ---- builders

int TarnDataLog::SetClock(const ClockValue& c, bool automatic) {
    // Versions 0, 2 and 5 use kSetLoggerClock and version 1 uses kSetLoggerClockV1. Any other
    // version sends nothing and returns 0 for an automatic sync or 1 for a set the user asked for.
    int version = LoggerVersion();
    uint8_t function;
    if (UsesBaseCodes(version)) {
        function = fn::kSetLoggerClock;
    } else if (version == 1) {
        function = fn::kSetLoggerClockV1;
    } else {
        // Loggers of other versions keep their own clock.
        return automatic ? 0 : 1;
    }
    // Seven bytes: the year as its offset from 2000, then month, day of week, day, hour, minute
    // and second; a year outside 2000–2255 does not fit its byte.
    Bytes payload = {static_cast<uint8_t>(c.year - 2000), static_cast<uint8_t>(c.month),
                     static_cast<uint8_t>(c.dayOfWeek),   static_cast<uint8_t>(c.day),
                     static_cast<uint8_t>(c.hour),        static_cast<uint8_t>(c.minute),
                     static_cast<uint8_t>(c.second)};
    return SendSlowCommand(BuildRequest(function, payload));
}

int TarnDataLog::SyncLoggerTime() {
    platform::LocalTime t = platform::NowLocal();
    // The host's local time is sent with automatic set, so an unsupported logger reports 0.
    return SetClock(ClockValue{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second}, true);
}

// The user's chosen clock value is sent with automatic off, so an unsupported logger reports 1.
int TarnDataLog::SetLoggerTime() { return SetClock(ClockToSet(), false); }

// The startup request carries the single payload byte 0x02.
int TarnDataLog::SendStartupRequest() { return SendCommand(BuildRequest(fn::kSendStartupRequest, {0x02})); }
int TarnDataLog::RestartLogger() { return SendCommand(BuildRequest(fn::kRestartLogger)); }
int TarnDataLog::GetLoggerVersion() { return QueryCommand(BuildRequest(fn::kGetLoggerVersion)); }

int TarnDataLog::GetFirmwareVersion() {
    int version = LoggerVersion();
    // Other versions get a query with code 0, whose reply is not decoded.
    uint8_t function = UsesBaseCodes(version) ? fn::kGetFirmwareVersion : version == 1 ? fn::kGetFirmwareVersionV1 : 0;
    return QueryCommand(BuildRequest(function));
}

int TarnDataLog::GetNetworkSettings() { return QueryCommand(BuildRequest(fn::kGetNetworkSettings)); }
int TarnDataLog::GetApnSettings() { return QueryCommand(BuildRequest(fn::kGetApnSettings)); }
int TarnDataLog::GetFunctionSwitches() { return QueryCommand(BuildRequest(fn::kGetFunctionSwitches)); }
int TarnDataLog::GetPowerUnitInfo() { return QueryCommand(BuildRequest(fn::kGetPowerUnitInfo)); }
int TarnDataLog::GetScaledCounter() { return QueryCommand(BuildRequest(fn::kGetScaledCounter)); }
// Only the real-time query passes its own wait, timing_.realTimeWaitMs; the other queries call
// QueryCommand without one.
int TarnDataLog::GetRealTimeData() { return QueryCommand(BuildRequest(fn::kGetRealTimeData), timing_.realTimeWaitMs); }
int TarnDataLog::GetInstalledCapacity() { return QueryCommand(BuildRequest(fn::kGetInstalledCapacity)); }
int TarnDataLog::GetExportFunctionState() { return QueryCommand(BuildRequest(fn::kGetExportFunctionState)); }

int TarnDataLog::GetInverterList() {
    // The list is cleared before the query, so a failed or rejected answer leaves it empty rather
    // than showing the earlier inverters.
    UpdateCore([](CoreData& d) { d.inverterList.clear(); });
    // Version 1 asks with kGetInverterListV1; every other version uses the base code.
    return QueryCommand(BuildRequest(LoggerVersion() == 1 ? fn::kGetInverterListV1 : fn::kGetInverterList));
}

}  // namespace kelvora
