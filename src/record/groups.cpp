/*
 * Holds the table of logger setting groups that can be recorded to a snapshot and restored from
 * it, and the helpers that check, parse, compare and show their values. Each group pairs a field
 * list with a read that queries the logger and fills a JSON object keyed by field name, and most
 * pair it with a write that takes such an object back to the logger. Groups() builds the table
 * once and wraps every read so that text that is not valid UTF-8 is kept as bytes, using the
 * {text, bytes} form that TextBytes and SameValue understand. A write relies on CheckFields having
 * passed its object first, because its field accessors read the values without further checks.
 * Several writes read the logger first, send only what differs, and report through Steps which
 * requests were acknowledged before any stop.
 */
#include "record/groups.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "link/TarnDataLog.h"
#include "link/requests_address.h"
#include "link/requests_lan.h"
#include "link/requests_meter.h"
#include "link/requests_modbus.h"
#include "link/requests_power.h"
#include "link/requests_protocol.h"
#include "link/requests_remote.h"
#include "link/text_format.h"
#include "platform/process.h"
#include "record/NumberReader.h"
#include "record/address_rules.h"
#include "record/export_writes.h"
#include "record/modbus_blocks.h"
#include "record/page_events.h"
#include "record/power_writes.h"
#include "record/remote_writes.h"

namespace kelvora::record {

namespace {

// The bytes of the valid UTF-8 sequence starting at bytes[i] (no overlong
// form, no surrogate, nothing past U+10FFFF), or 0 when none starts there.
size_t ValidSequenceAt(std::string_view bytes, size_t i) {
    // The lead byte picks the sequence length; each case below narrows the range of the first
    // continuation byte so that only shortest forms of scalar values pass.
    const auto c = static_cast<unsigned char>(bytes[i]);
    // ASCII is always a one-byte sequence.
    if (c < 0x80) return 1;
    size_t more = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the first continuation byte
    // C0 and C1 are left out because they could only start an overlong two-byte form; 80..C1 and
    // F5..FF fall to the final branch and are rejected.
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        // After E0 the next byte must be at least A0, otherwise the three bytes would encode a
        // value that fits in two.
        if (c == 0xE0) low = 0xA0;
        // After ED the next byte must be at most 9F, which excludes the surrogates: ED A0 80 is
        // rejected because A0 is above 9F.
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        // After F0 the next byte must be at least 90, which excludes overlong four-byte forms.
        if (c == 0xF0) low = 0x90;
        // After F4 the next byte must be at most 8F, which caps the value at U+10FFFF.
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The last byte of the sequence sits at i + more, so it has to be below size(); a sequence cut
    // off by the end of the input is rejected.
    if (i + more >= bytes.size()) return 0;
    for (size_t k = 1; k <= more; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        // Only the first continuation byte takes the narrowed range; every later one must be in
        // 80..BF.
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
    }
    return more + 1;
}

}  // namespace

// Walks the input one whole sequence at a time and fails at the first position where none starts,
// so an empty input counts as valid.
bool IsUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = ValidSequenceAt(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

namespace {

using K = FieldKind;

// Writes two lowercase hex digits per byte, high nibble first, so the byte C3 becomes "c3".
std::string HexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        out += kDigits[static_cast<unsigned char>(c) >> 4];
        out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

// Reverses HexOf and accepts either letter case; an odd length or any non-hex digit gives nullopt,
// so "4a" yields the single byte 4A and "4g" yields nothing.
std::optional<std::string> BytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

}  // namespace

// Valid UTF-8 comes back unchanged. Otherwise each valid sequence is copied, each byte that starts
// none becomes \xHH in uppercase, and each backslash is doubled so that an escape and a literal
// backslash written by the logger cannot look alike. For example, the bytes a, FF, b show as
// a\xFFb.
std::string ShownText(const std::string& bytes) {
    if (IsUtf8(bytes)) return bytes;
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '\\') {
            out += "\\\\";
            ++i;
        } else if (const size_t n = ValidSequenceAt(bytes, i)) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out += FormatText("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
            ++i;
        }
    }
    return out;
}

// Valid UTF-8 stays a plain JSON string. Any other text becomes an object holding its shown form
// and its bytes in hex, so that a saved file stays readable and still keeps every byte.
Json TextValue(const std::string& bytes) {
    if (IsUtf8(bytes)) return bytes;
    Json v = Json::object();
    v["text"] = ShownText(bytes);
    v["bytes"] = HexOf(bytes);
    return v;
}

// Accepts a plain string, or an object with exactly the two keys text and bytes whose hex decodes.
// Anything else gives nullopt, and CheckOne then reports the field as not a text.
std::optional<std::string> TextBytes(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_object() || value.size() != 2) return std::nullopt;
    const auto text = value.find("text"), bytes = value.find("bytes");
    if (text == value.end() || bytes == value.end() || !text->is_string() || !bytes->is_string()) return std::nullopt;
    auto raw = BytesOfHex(bytes->get<std::string>());
    // The shown text is the bytes' own: a file cannot show one text and restore another.
    if (!raw || ShownText(*raw) != text->get<std::string>()) return std::nullopt;
    return raw;
}

// Walks arrays and objects recursively and turns every string that is not valid UTF-8 into the
// {text, bytes} form; valid strings, numbers, booleans and nulls are left alone.
void KeepTextBytes(Json& value) {
    if (value.is_string()) {
        if (!IsUtf8(value.get_ref<const std::string&>())) value = TextValue(value.get<std::string>());
    } else if (value.is_structured()) {
        for (Json& element : value) KeepTextBytes(element);
    }
}

namespace {

// ---------------------------------------------------------------- the field table

// Every field of the fixed groups, named once: MakeGroups lists them, the
// reads store under their names, the writes take their values by them, and
// the check, compare and report walk the groups' lists.
namespace field {
// Each row lists name, unit or value legend, kind, then the bounds for numbers; list rows add
// their element count, and kScbProtocol also allows null.
constexpr FieldSpec kSerialNumber{"serial_number", "", K::kText};
constexpr FieldSpec kFirmwareVersion{"firmware_version", "", K::kText};
constexpr FieldSpec kProtocolVersion{"protocol_version", "", K::kWhole, 0, 255};

constexpr FieldSpec kLanAddresses[4] = {
    {"ip_address", "", K::kText}, {"subnet_mask", "", K::kText}, {"gateway", "", K::kText}, {"dns", "", K::kText}};
constexpr FieldSpec kDhcp{"dhcp", "", K::kSwitch};

constexpr FieldSpec kArcb{"arcb", "", K::kSwitch};
constexpr FieldSpec kDred{"dred", "", K::kSwitch};
constexpr FieldSpec kRcr{"rcr", "", K::kSwitch};
constexpr FieldSpec kHvExportLimit{"hv_export_limit", "", K::kSwitch};
constexpr FieldSpec kPowerCompensation{"power_compensation", "", K::kSwitch};
constexpr FieldSpec kPtRatio{"pt_ratio", "", K::kWhole, -2147483648.0, 2147483647.0};
constexpr FieldSpec kExportCapacity{"installed_capacity", "kW", K::kDecimal, 0, 4294967.295};
constexpr FieldSpec kExportCtRatio{"ct_ratio", "", K::kWhole, 0, 4294967295.0};
constexpr FieldSpec kUpperPowerLimit{"upper_power_limit", "kW", K::kDecimal, -2147483.648, 2147483.647};

constexpr FieldSpec kCompensationCt{"ct_ratio", "", K::kWhole, power_writes::kMinCt, power_writes::kMaxCt};
constexpr FieldSpec kPowerFactor{"power_factor", "", K::kDecimal, -1, 1};

constexpr FieldSpec kUkCapacity{"installed_capacity", "kW", K::kWhole, 0, power_writes::kMaxCapacityKw};
constexpr FieldSpec kLimitCurrent{"limit_current", "A", K::kDecimal, -kSingleLimit, kSingleLimit};
constexpr FieldSpec kEnvironment{"environment", "1 low-voltage, 2 high-voltage", K::kWhole, 1, 2};

constexpr FieldSpec kWiringMode{"mode", "0 single-phase, 1 three-wire three-phase, 2 three-wire four-phase", K::kWhole,
                                0, power_writes::kMaxWiring};

constexpr FieldSpec kTimeoutEnabled{"enabled", "", K::kSwitch};
constexpr FieldSpec kTimeoutSeconds{"seconds", "s", K::kWhole, power_writes::kMinTimeout, power_writes::kMaxTimeout};

constexpr FieldSpec kScbCount{"count", "", K::kWhole, 0, 255};
constexpr FieldSpec kScbBox{"box", "", K::kWhole, 0, 255};
// Null passes CheckOne for this field, so a snapshot from a logger that does not report its
// protocol still checks.
constexpr FieldSpec kScbProtocol{
    "protocol", "1 inverter protocol, 2 Modbus; null: not reported (loggers of versions other than 5)",
    K::kWhole,  1,
    2,          0,
    true};

// The fields of one relay (OVGR, RPR).
struct Relay {
    // One relay's three fields; ReadRelays and WriteRelays take kOvgr and kRpr in turn through
    // this shape.
    FieldSpec on, contact, recovery;
};
constexpr const char* kContactUnit = "0 default, 1 normally open, 2 normally closed";
constexpr Relay kOvgr{{"ovgr_on", "", K::kSwitch},
                      {"ovgr_contact", kContactUnit, K::kWhole, 0, 2},
                      {"ovgr_recovery", "0.5 s", K::kWhole, kMinRecoverySteps, kMaxRecoverySteps}};
constexpr Relay kRpr{{"rpr_on", "", K::kSwitch},
                     {"rpr_contact", kContactUnit, K::kWhole, 0, 2},
                     {"rpr_recovery", "0.5 s", K::kWhole, kMinRecoverySteps, kMaxRecoverySteps}};

// The order here follows the order of ProtocolSettings::switches, because ReadProtocol and
// WriteProtocol pair the two by index.
constexpr FieldSpec kProtocolSwitches[protocol::kSwitchCount] = {{"iec104", "", K::kSwitch},
                                                                 {"deravm", "", K::kSwitch},
                                                                 {"modbus", "", K::kSwitch},
                                                                 {"output_control", "", K::kSwitch},
                                                                 {"ovgr", "", K::kSwitch}};
// Paired by index with ProtocolSettings::values; each value travels as a 16-bit number, which is
// why the range is 0 to 65535.
constexpr FieldSpec kProtocolValues[protocol::kValueCount] = {
    {"iec_port_1", "", K::kWhole, 0, 65535}, {"rtu_1", "", K::kWhole, 0, 65535},
    {"iec_port_2", "", K::kWhole, 0, 65535}, {"rtu_2", "", K::kWhole, 0, 65535},
    {"com1_rtu", "", K::kWhole, 0, 65535},   {"com2_rtu", "", K::kWhole, 0, 65535},
    {"com3_rtu", "", K::kWhole, 0, 65535},   {"com4_rtu", "", K::kWhole, 0, 65535}};
// Paired by index with ProtocolSettings::addresses and recorded as dotted-quad text.
constexpr FieldSpec kProtocolAddresses[3] = {
    {"timing_ip", "", K::kText}, {"agc1_ip", "", K::kText}, {"agc2_ip", "", K::kText}};

constexpr FieldSpec kApn{"apn", "", K::kText};
constexpr FieldSpec kApnUser{"user", "", K::kText};

// Each list must hold meter::kQuantities entries, which CheckOne enforces through the count.
constexpr FieldSpec kMeterAddresses{"addresses", "", K::kWholeList, 0, 65535, meter::kQuantities};
constexpr FieldSpec kMeterPrecisions{"precisions",  "",           K::kDecimalList,
                                     -kSingleLimit, kSingleLimit, meter::kQuantities};

constexpr FieldSpec kAcquisitionOptions[4] = {{"fast_acquisition", "", K::kSwitch},
                                              {"timed_upgrade", "", K::kSwitch},
                                              {"point_table_104", "", K::kSwitch},
                                              {"time_sync_ip", "", K::kSwitch}};

constexpr FieldSpec kBoxNumber{"box_number", "", K::kWhole, 0, 255};
constexpr FieldSpec kInverters{"inverters", "", K::kInverters};

// The remote control values are decimals on the record; the first two travel
// as whole numbers.
constexpr FieldSpec kRemoteValues[5] = {{"sub_array_switch", "", K::kDecimal, -kSingleLimit, kSingleLimit},
                                        {"active_power", "", K::kDecimal, -kSingleLimit, kSingleLimit},
                                        {"active_power_percent", "", K::kDecimal, -kSingleLimit, kSingleLimit},
                                        {"power_factor", "", K::kDecimal, -kSingleLimit, kSingleLimit},
                                        {"reactive_power", "", K::kDecimal, -kSingleLimit, kSingleLimit}};
// ReadRemote stores this many leading values as whole numbers and the rest as decimals.
constexpr size_t kRemoteWholeValues = 2;
}  // namespace field

// A decoded number as the record keeps it: a whole number where the logger's
// value is one, as before the decoders kept numbers.
Json WholeValue(int64_t v) { return v; }
// Both builders store the number as given; the only difference is the JSON number type, which
// FitsRange and ValueText tell apart.
Json DecimalValue(double v) { return v; }

// A failed read carries an empty object, so callers have to test ok before they use fields.
GroupRead Failed(const std::string& what) { return {false, Json::object(), "no valid answer to " + what}; }

// A successful read carries the fields and an empty error text.
GroupRead Ok(Json fields) { return {true, std::move(fields), ""}; }

// Logs a write's outcome with its page's pair and hands it on.
WriteResult Logged(const EventSink& log, WriteResult written, const WriteEvents& events) {
    // A refused write never reached the logger, so no event is logged for it. A result of 0 logs
    // the success pair and any other result logs the failure pair.
    if (log && !written.refused) {
        const EventPair& pair = written.result == 0 ? events.success : events.failure;
        log(pair.english, pair.chinese);
    }
    return written;
}

// The requests of a write of several: each one the logger acknowledged is
// kept, so that a write stopped half-way names what went out and what not.
struct Steps {
    // Names of the requests the logger acknowledged, in the order sent; a step may cover several
    // fields, such as "count, box".
    std::vector<std::string> done;

    // The result that stops the write at `step`, carrying the steps before it.
    WriteResult Stop(WriteResult written, std::string step) const {
        // The failing result is returned together with the list so far and the name of the step
        // that failed.
        written.acknowledged = done;
        written.step = std::move(step);
        return written;
    }
    WriteResult Finished() const {
        // Result 0 with every acknowledged step.
        WriteResult written = WriteResult::Sent(0);
        written.acknowledged = done;
        return written;
    }
};

// These accessors use at() and a typed get, so a missing field or a value of the wrong JSON type
// throws; writes call them only after CheckFields has passed.
int64_t Whole(const Json& fields, const FieldSpec& f) { return fields.at(f.name).get<int64_t>(); }
double Decimal(const Json& fields, const FieldSpec& f) { return fields.at(f.name).get<double>(); }
bool Switch(const Json& fields, const FieldSpec& f) { return fields.at(f.name).get<bool>(); }
// A text's bytes, as the logger gave them (checked by CheckFields before).
std::string Text(const Json& fields, const FieldSpec& f) { return TextBytes(fields.at(f.name)).value_or(""); }
// Whether a field's value in `a` differs from the one in `b`.
bool Differs(const Json& a, const Json& b, const FieldSpec& f) { return !SameValue(a.at(f.name), b.at(f.name)); }

// ---------------------------------------------------------------- identity

GroupRead ReadIdentity(TarnDataLog& s) {
    // An empty serial number means the logger has not identified itself yet, so no query is sent.
    if (s.SerialNumber().empty()) return {false, Json::object(), "the logger has not identified itself"};
    // Each query returns 0 on success and fills what the getters below then return.
    if (s.GetLoggerVersion() != 0) return Failed("the version query");
    if (s.GetFirmwareVersion() != 0) return Failed("the firmware query");
    Json f = Json::object();
    f[field::kSerialNumber.name] = s.SerialNumber();
    f[field::kFirmwareVersion.name] = s.FirmwareVersion();
    // The protocol version field holds the logger version, which other code here also tests
    // (ReportsScbProtocol, the APN group).
    f[field::kProtocolVersion.name] = s.LoggerVersion();
    return Ok(std::move(f));
}

// ---------------------------------------------------------------- LAN

GroupRead ReadLan(TarnDataLog& s) {
    // Both queries have to succeed before the core snapshot is taken, because the addresses and
    // the DHCP flag come from different answers.
    if (s.GetNetworkSettings() != 0) return Failed("the network settings query");
    if (s.GetFunctionSwitches() != 0) return Failed("the function switch query");
    const CoreData core = s.Core();
    Json f = Json::object();
    // The four core texts follow the order of kLanAddresses: ip_address, subnet_mask, gateway,
    // dns.
    for (size_t i = 0; i < 4; ++i) f[field::kLanAddresses[i].name] = core.networkTexts[i];
    f[field::kDhcp.name] = core.dhcpEnabled;
    return Ok(std::move(f));
}

WriteResult WriteLan(TarnDataLog& s, const Json& f, const EventSink& log) {
    // All four texts are checked before anything changes, so one bad address refuses the write
    // with nothing sent.
    std::string texts[4];
    for (size_t i = 0; i < 4; ++i) {
        texts[i] = Text(f, field::kLanAddresses[i]);
        std::array<uint8_t, 4> octets{};
        if (!ParseDottedQuad(texts[i], octets))
            return WriteResult::Refuse("", std::string(field::kLanAddresses[i].name) + " is no address a.b.c.d");
    }
    // SetLanAddresses is given only the logger, so the addresses reach it through the core data
    // written here just before the call.
    s.UpdateCore([&](CoreData& c) {
        for (size_t i = 0; i < 4; ++i) c.networkTexts[i] = texts[i];
    });
    Steps steps;
    WriteResult written = Logged(log, WriteResult::Sent(SetLanAddresses(s)), page_events::kSetIp);
    if (!written.Ok()) return steps.Stop(std::move(written), "ip_address, subnet_mask, gateway, dns");
    steps.done.push_back("ip_address, subnet_mask, gateway, dns");
    const bool dhcp = Switch(f, field::kDhcp);
    // The logger's DHCP code is 1 for on and 2 for off, and each direction logs its own page
    // events.
    written = Logged(log, WriteResult::Sent(SetDhcpMode(s, dhcp ? 1 : 2)),
                     dhcp ? page_events::kOpenDhcp : page_events::kCloseDhcp);
    if (!written.Ok()) return steps.Stop(std::move(written), field::kDhcp.name);
    steps.done.push_back(field::kDhcp.name);
    return steps.Finished();
}

// ---------------------------------------------------------------- export control

GroupRead ReadExportControl(TarnDataLog& s) {
    // The switches come from the export function query, the PT ratio from its own query, and
    // capacity, CT ratio and upper limit from the installed capacity query.
    if (s.GetExportFunctionState() != 0) return Failed("the export function query");
    if (GetPtRatio(s) != 0) return Failed("the PT ratio query");
    if (s.GetInstalledCapacity() != 0) return Failed("the installed capacity query");
    const CoreData core = s.Core();
    Json f = Json::object();
    f[field::kArcb.name] = core.arcbEnabled;
    f[field::kDred.name] = core.dredEnabled;
    f[field::kRcr.name] = core.rcrEnabled;
    f[field::kHvExportLimit.name] = core.hvExportLimitEnabled;
    f[field::kPowerCompensation.name] = core.PowerCompensationFlag;
    // The PT ratio is kept in the LAN store rather than in the core data.
    f[field::kPtRatio.name] = WholeValue(s.Store<LanData>().Get().ptRatio);
    // capacityValues holds capacity, CT ratio and upper limit in that order; the CT ratio is
    // stored as a decimal and recorded as a whole number.
    f[field::kExportCapacity.name] = DecimalValue(core.capacityValues[0]);
    f[field::kExportCtRatio.name] = WholeValue(static_cast<int64_t>(core.capacityValues[1]));
    f[field::kUpperPowerLimit.name] = DecimalValue(core.capacityValues[2]);
    return Ok(std::move(f));
}

// The functions exclude one another on the logger (DRED not with RCR,
// compensation with none of the others), so a restore first closes what the
// snapshot has off and then opens what it has on, each through the pages'
// own checks. Only what differs from the logger is written.
struct ExportSwitch {
    // The field this switch restores, the call that sets it on the logger, and the events logged
    // for each direction.
    const FieldSpec& field;
    // A std::function, so the wrappers for ARCB, DRED and compensation can take the written member
    // of what those calls return.
    std::function<WriteResult(TarnDataLog&, bool)> write;
    WriteEvents open, close;
};

// Built once on first use and shared by every later restore.
const std::vector<ExportSwitch>& ExportSwitches() {
    // In opening order; closing runs backwards.
    static const std::vector<ExportSwitch> switches = {
        {field::kHvExportLimit, export_writes::SwitchHvExportLimit, export_writes::kOpenHv, export_writes::kCloseHv},
        {field::kArcb, [](TarnDataLog& s, bool on) { return export_writes::SwitchArcb(s, on).written; },
         export_writes::kOpenArcb, export_writes::kCloseArcb},
        {field::kDred, [](TarnDataLog& s, bool on) { return export_writes::SwitchDred(s, on).written; },
         export_writes::kOpenDred, export_writes::kCloseDred},
        {field::kRcr, export_writes::SwitchRcr, export_writes::kOpenRcr, export_writes::kCloseRcr},
        {field::kPowerCompensation,
         [](TarnDataLog& s, bool on) { return export_writes::SwitchCompensation(s, on).written; },
         export_writes::kOpenCompensation, export_writes::kCloseCompensation},
    };
    return switches;
}

// A refusal says which switch it stopped at.
WriteResult Named(const char* name, WriteResult written) {
    // Only a refusal gets the prefix; a result the logger sent back is passed on unchanged.
    if (written.refused) written.reason = std::string(name) + ": " + written.reason;
    return written;
}

WriteResult WriteExportControl(TarnDataLog& s, const Json& f, const EventSink& log) {
    // A fresh read is the base for every comparison below. Without it the write cannot tell what
    // differs and refuses before anything is sent.
    const GroupRead now = ReadExportControl(s);
    if (!now.ok) return WriteResult::Refuse("", "the logger's export settings could not be read first: " + now.error);
    // Differs compares through SameValue, so numbers that agree within its tolerance count as
    // equal.
    auto differs = [&](const FieldSpec& field) { return Differs(now.fields, f, field); };
    // The capacity and upper limit travel with the inverters' phase count,
    // which the logger does not report: they are set on the LAN page.
    for (const FieldSpec* field : {&field::kExportCapacity, &field::kUpperPowerLimit})
        if (differs(*field))
            return WriteResult::Refuse("", std::string(field->name) +
                                               " differs: set the installed capacity and upper power limit on the "
                                               "LAN page (they need the inverters' phase count), then restore again");
    // A ratio below 1 is refused only when it would actually be written; a snapshot that holds 0
    // and matches the logger passes.
    for (const FieldSpec* field : {&field::kExportCtRatio, &field::kPtRatio})
        if (differs(*field) && Whole(f, *field) < 1)
            return WriteResult::Refuse("", std::string(field->name) + " must be above 0");
    Steps steps;
    // The ratios go out before any switch, and each one only when it differs.
    if (differs(field::kExportCtRatio)) {
        WriteResult written =
            Logged(log, export_writes::WriteCtRatio(s, Whole(f, field::kExportCtRatio)), export_writes::kCtRatio);
        if (!written.Ok()) return steps.Stop(std::move(written), field::kExportCtRatio.name);
        steps.done.push_back(field::kExportCtRatio.name);
    }
    if (differs(field::kPtRatio)) {
        WriteResult written =
            Logged(log, export_writes::WritePtRatio(s, Whole(f, field::kPtRatio)), export_writes::kPtRatio);
        if (!written.Ok()) return steps.Stop(std::move(written), field::kPtRatio.name);
        steps.done.push_back(field::kPtRatio.name);
    }
    const auto& switches = ExportSwitches();
    // Closing runs from the end of the list. For example, if the logger has DRED on and the
    // snapshot has DRED off and RCR on, this loop closes DRED, and the loop after it then opens
    // RCR, so the two are never on together.
    for (auto it = switches.rbegin(); it != switches.rend(); ++it) {
        // Only switches that are on now and off in the snapshot are closed.
        if (!Switch(now.fields, it->field) || Switch(f, it->field)) continue;
        WriteResult written = Logged(log, it->write(s, false), it->close);
        if (!written.Ok()) return steps.Stop(Named(it->field.name, std::move(written)), it->field.name);
        steps.done.push_back(it->field.name);
    }
    for (const ExportSwitch& sw : switches) {
        // Only switches that are off now and on in the snapshot are opened; a switch already in
        // its wanted state sends nothing.
        if (Switch(now.fields, sw.field) || !Switch(f, sw.field)) continue;
        WriteResult written = Logged(log, sw.write(s, true), sw.open);
        if (!written.Ok()) return steps.Stop(Named(sw.field.name, std::move(written)), sw.field.name);
        steps.done.push_back(sw.field.name);
    }
    return steps.Finished();
}

// ---------------------------------------------------------------- power settings

GroupRead ReadCompensation(TarnDataLog& s) {
    // The CT and the power factor come from one query and go back in one write.
    if (GetCtAndPowerFactor(s) != 0) return Failed("the CT and power factor query");
    const PowerData d = s.Store<PowerData>().Get();
    Json f = Json::object();
    f[field::kCompensationCt.name] = WholeValue(d.ct);
    f[field::kPowerFactor.name] = DecimalValue(d.powerFactor);
    return Ok(std::move(f));
}

WriteResult WriteCompensation(TarnDataLog& s, const Json& f, const EventSink& log) {
    // The write's own range checks and its result come from WriteCompensationTarget; this only
    // takes the values and logs the outcome.
    return Logged(
        log,
        power_writes::WriteCompensationTarget(s, Whole(f, field::kCompensationCt), Decimal(f, field::kPowerFactor)),
        power_writes::kCompensationEvents);
}

GroupRead ReadUkSafety(TarnDataLog& s) {
    if (GetUkSafety(s) != 0) return Failed("the UK safety query");
    const PowerData d = s.Store<PowerData>().Get();
    Json f = Json::object();
    f[field::kUkCapacity.name] = WholeValue(d.capacityKw);
    f[field::kLimitCurrent.name] = DecimalValue(d.limitCurrent);
    // Environment is 1 for low-voltage and 2 for high-voltage, as the field's legend says.
    f[field::kEnvironment.name] = d.environment;
    return Ok(std::move(f));
}

WriteResult WriteUkSafety(TarnDataLog& s, const Json& f, const EventSink& log) {
    // Environment is narrowed to a byte; CheckFields has already limited it to 1 or 2.
    return Logged(log,
                  power_writes::WriteUkSafety(s, Whole(f, field::kUkCapacity), Decimal(f, field::kLimitCurrent),
                                              static_cast<uint8_t>(Whole(f, field::kEnvironment))),
                  power_writes::kUkSafetyEvents);
}

GroupRead ReadWiring(TarnDataLog& s) {
    if (GetMeterWiring(s) != 0) return Failed("the meter wiring query");
    Json f = Json::object();
    f[field::kWiringMode.name] = s.Store<PowerData>().Get().wiring;
    return Ok(std::move(f));
}

WriteResult WriteWiring(TarnDataLog& s, const Json& f, const EventSink& log) {
    // Mode has been checked against 0 to power_writes::kMaxWiring before it reaches here.
    return Logged(log, power_writes::WriteMeterWiring(s, Whole(f, field::kWiringMode)), power_writes::kWiringEvents);
}

GroupRead ReadTimeout(TarnDataLog& s) {
    if (GetCommTimeout(s) != 0) return Failed("the communication timeout query");
    const PowerData d = s.Store<PowerData>().Get();
    Json f = Json::object();
    // The logger's enable value counts as on when it is not zero.
    f[field::kTimeoutEnabled.name] = d.timeoutEnable != 0;
    f[field::kTimeoutSeconds.name] = WholeValue(d.timeoutSeconds);
    return Ok(std::move(f));
}

WriteResult WriteTimeout(TarnDataLog& s, const Json& f, const EventSink& log) {
    // The seconds go first and the enable switch second, as WriteCommTimeout takes them.
    return Logged(
        log, power_writes::WriteCommTimeout(s, Whole(f, field::kTimeoutSeconds), Switch(f, field::kTimeoutEnabled)),
        power_writes::kTimeoutEvents);
}

// ---------------------------------------------------------------- SCB and relays

// Only loggers of version 5 report their SCB protocol (function 131): the
// query other versions get (83) is answered with the protocol page's
// settings, and their protocol write (68) is also their active-power code.
bool ReportsScbProtocol(TarnDataLog& s) { return s.LoggerVersion() == 5; }

GroupRead ReadScb(TarnDataLog& s) {
    // One SCB query fills count and box; the protocol needs a second query, and only version 5
    // gets it.
    if (GetScbConfig(s) != 0) return Failed("the SCB query");
    Json f = Json::object();
    {
        const LanData d = s.Store<LanData>().Get();
        f[field::kScbCount.name] = WholeValue(d.scbCount);
        f[field::kScbBox.name] = WholeValue(d.scbBox);
    }
    if (!ReportsScbProtocol(s)) {
        f[field::kScbProtocol.name] = nullptr;  // not reported: recorded as such, never written back
        return Ok(std::move(f));
    }
    // Only an answer to this query counts: a value left from an earlier one
    // is no reading (and is put back for the LAN page when none comes).
    const int before = s.Store<LanData>().Update([](LanData& d) { return std::exchange(d.currentProtocol, 0); });
    const bool read = GetScbProtocol(s) == 0;
    const int protocol = s.Store<LanData>().Get().currentProtocol;
    // Either a failed query or an answer that left 0 counts as a failure, so a protocol of 0 is
    // never recorded.
    if (!read || protocol == 0) {
        s.Store<LanData>().Update([&](LanData& d) {
            if (d.currentProtocol == 0) d.currentProtocol = before;
        });
        return Failed("the SCB protocol query");
    }
    f[field::kScbProtocol.name] = protocol;
    return Ok(std::move(f));
}

// How long a logger may take to come back after a protocol change: a new
// connection and its whole start-up.
unsigned ProtocolRestartWaitMs(const LinkTiming& t) {
    // The worst case for one restart: a scan retry, a discard wait, six exchanges and a real-time
    // wait. With timings of 1000, 500, 200 and 300 ms this gives 1000 + 500 + 1200 + 300 = 3000
    // ms.
    return t.scanRetryMs + t.discardWaitMs + 6 * t.exchangeWaitMs + t.realTimeWaitMs;
}

// Count and box go out only when they differ, and the protocol only when it
// differs: a protocol write restarts the logger's link.
WriteResult WriteScb(TarnDataLog& s, const Json& f, const EventSink& log) {
    // The fresh read decides which of count, box and protocol differ; if it fails, nothing is
    // sent.
    const GroupRead now = ReadScb(s);
    if (!now.ok) return WriteResult::Refuse("", "the logger's SCB settings could not be read first: " + now.error);
    auto differs = [&](const FieldSpec& field) { return Differs(now.fields, f, field); };
    // A null protocol in the snapshot means it was not reported, so it is never a wanted change.
    const bool protocolWanted = !f.at(field::kScbProtocol.name).is_null() && differs(field::kScbProtocol);
    std::string protocolRefusal;
    if (protocolWanted && !ReportsScbProtocol(s))
        protocolRefusal = FormatText(
            "protocol: a logger of version %d does not report its SCB protocol, so it is not written here (its "
            "protocol code is also its active-power code); choose it on the LAN page",
            s.LoggerVersion());
    // When the protocol is the only difference and it cannot be written, the whole write is
    // refused with nothing sent.
    if (!protocolRefusal.empty() && !differs(field::kScbCount) && !differs(field::kScbBox))
        return WriteResult::Refuse("", protocolRefusal);

    Steps steps;
    // Count and box go out together in one request whenever either one differs.
    if (differs(field::kScbCount) || differs(field::kScbBox)) {
        WriteResult written = Logged(log,
                                     WriteResult::Sent(SetScbConfig(s, static_cast<uint8_t>(Whole(f, field::kScbCount)),
                                                                    static_cast<uint8_t>(Whole(f, field::kScbBox)))),
                                     page_events::kSetScb);
        if (!written.Ok()) return steps.Stop(std::move(written), "count, box");
        steps.done.push_back("count, box");
    }
    // Count and box have already gone out, so the protocol refusal comes back as a stop at the
    // protocol step, with count and box listed as done.
    if (!protocolRefusal.empty()) return steps.Stop(WriteResult::Refuse("", protocolRefusal), "protocol");
    if (!protocolWanted) return steps.Finished();

    const int protocol = static_cast<int>(Whole(f, field::kScbProtocol));
    WriteResult written = Logged(log, WriteResult::Sent(SetScbProtocol(s, protocol)),
                                 protocol == 1 ? page_events::kInverterProtocol : page_events::kModbusProtocol);
    if (!written.Ok()) return steps.Stop(std::move(written), "protocol");
    steps.done.push_back("protocol");
    // The logger drops the link after acknowledging; build it again, as the
    // LAN page does, and read back once it is up.
    s.ResetConnection();
    const unsigned waitMs = ProtocolRestartWaitMs(s.Timing());
    // Polls every 20 ms until the link is up or the wait is over, which can block the caller for
    // the whole wait.
    const uint64_t end = platform::TickCount() + waitMs;
    while (s.GetConnectionState() != kConnected && platform::TickCount() < end) platform::SleepMs(20);
    WriteResult finished = steps.Finished();
    if (s.GetConnectionState() != kConnected)
        finished.notVerifiable = FormatText(
            "the logger restarts its link after a protocol change and was not back within %u s", (waitMs + 999) / 1000);
    return finished;
}

GroupRead ReadRelays(TarnDataLog& s) {
    Json f = Json::object();
    for (const field::Relay* relay : {&field::kOvgr, &field::kRpr}) {
        const bool ovgr = relay == &field::kOvgr;
        // The two queries fill the same relay fields of the LAN store, so each relay's values are
        // copied right after its own query and before the next one overwrites them.
        if ((ovgr ? GetOvgrConfig(s) : GetRprConfig(s)) != 0)
            return Failed(std::string("the ") + (ovgr ? "ovgr" : "rpr") + " query");
        const LanData d = s.Store<LanData>().Get();
        // Only a relay switch value of exactly 1 counts as on.
        f[relay->on.name] = d.relaySwitch == 1;
        f[relay->contact.name] = d.relayContact;
        f[relay->recovery.name] = WholeValue(d.relayRecovery);
    }
    return Ok(std::move(f));
}

WriteResult WriteRelays(TarnDataLog& s, const Json& f, const EventSink& log) {
    Steps steps;
    // OVGR goes out before RPR; a failure at RPR leaves OVGR written and listed as done.
    for (const field::Relay* relay : {&field::kOvgr, &field::kRpr}) {
        const bool ovgr = relay == &field::kOvgr;
        const std::string at = ovgr ? "ovgr" : "rpr";
        RelayRecord r;
        r.switchOn = Switch(f, relay->on);
        r.contact = static_cast<uint8_t>(Whole(f, relay->contact));
        // The recovery goes through int16_t, so a value in range keeps its 16-bit pattern when it
        // is stored as uint16_t.
        r.recoverySteps = static_cast<uint16_t>(static_cast<int16_t>(Whole(f, relay->recovery)));
        WriteResult written = Logged(log, WriteResult::Sent(ovgr ? SetOvgrConfig(s, r) : SetRprConfig(s, r)),
                                     ovgr ? page_events::kSetOvgr : page_events::kSetRpr);
        if (!written.Ok()) return steps.Stop(std::move(written), at);
        steps.done.push_back(at);
    }
    return steps.Finished();
}

// ---------------------------------------------------------------- protocol settings

GroupRead ReadProtocol(TarnDataLog& s) {
    if (GetProtocolSettings(s) != 0) return Failed("the protocol settings query");
    const ProtocolSettings p = s.Store<ProtocolSettings>().Get();
    Json f = Json::object();
    // The loops run over the sizes of the logger's arrays, which must not exceed the field rows
    // they index.
    for (size_t i = 0; i < p.switches.size(); ++i) f[field::kProtocolSwitches[i].name] = p.switches[i] != 0;
    for (size_t i = 0; i < p.values.size(); ++i) f[field::kProtocolValues[i].name] = p.values[i];
    for (size_t i = 0; i < p.addresses.size(); ++i) {
        const auto& a = p.addresses[i];
        // Each address is four numbers, shown as a.b.c.d so that WriteProtocol can parse it back.
        f[field::kProtocolAddresses[i].name] = FormatText("%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
    }
    return Ok(std::move(f));
}

WriteResult WriteProtocol(TarnDataLog& s, const Json& f, const EventSink& log) {
    // Every setting is rebuilt from the snapshot, so one request sends all of them whether they
    // differ or not.
    ProtocolSettings p;
    for (size_t i = 0; i < p.switches.size(); ++i) p.switches[i] = Switch(f, field::kProtocolSwitches[i]) ? 1 : 0;
    for (size_t i = 0; i < p.values.size(); ++i)
        p.values[i] = static_cast<uint16_t>(Whole(f, field::kProtocolValues[i]));
    // A bad address refuses before the store is touched or anything is sent.
    for (size_t i = 0; i < p.addresses.size(); ++i)
        if (!ParseDottedQuad(Text(f, field::kProtocolAddresses[i]), p.addresses[i]))
            return WriteResult::Refuse("", std::string(field::kProtocolAddresses[i].name) + " is no address a.b.c.d");
    // SetProtocolSettings is given only the logger, so the settings reach it through this store.
    s.Store<ProtocolSettings>().Set(p);
    return Logged(log, WriteResult::Sent(SetProtocolSettings(s)), page_events::kSetProtocol);
}

// ---------------------------------------------------------------- APN

// The password is a secret: a snapshot file does not keep it, so the group is
// recorded for the report and compare but set on the GPRS page.
GroupRead ReadApn(TarnDataLog& s) {
    // Only the APN and user are recorded; with no write, the group is never restored.
    if (s.GetApnSettings() != 0) return Failed("the APN query");
    const CoreData core = s.Core();
    Json f = Json::object();
    f[field::kApn.name] = core.apnTexts[0];
    f[field::kApnUser.name] = core.apnTexts[1];
    return Ok(std::move(f));
}

// ---------------------------------------------------------------- meter table

GroupRead ReadMeter(TarnDataLog& s) {
    if (GetMeterRegisters(s) != 0) return Failed("the meter table query");
    // Both lists hold meter::kQuantities entries, matching the count CheckFields requires.
    const MeterData d = s.Store<MeterData>().Get();
    Json addresses = Json::array(), precisions = Json::array();
    for (int i = 0; i < meter::kQuantities; ++i) {
        addresses.push_back(WholeValue(d.addresses[static_cast<size_t>(i)]));
        // Thousandths: over 1000, the same double the three-decimal text reads as.
        precisions.push_back(DecimalValue(d.precisionThousandths[static_cast<size_t>(i)] / 1000.0));
    }
    Json f = Json::object();
    f[field::kMeterAddresses.name] = std::move(addresses);
    f[field::kMeterPrecisions.name] = std::move(precisions);
    return Ok(std::move(f));
}

WriteResult WriteMeter(TarnDataLog& s, const Json& f, const EventSink& log) {
    // Both tables are filled from the snapshot lists by index, which CheckFields has already held
    // to meter::kQuantities entries each.
    meter::Addresses addresses{};
    meter::PrecisionBlock block{};
    for (size_t i = 0; i < addresses.size(); ++i) {
        addresses[i] = static_cast<uint16_t>(f.at(field::kMeterAddresses.name).at(i).get<int64_t>());
        PutPrecision(block, static_cast<int>(i),
                     static_cast<float>(f.at(field::kMeterPrecisions.name).at(i).get<double>()));
    }
    return Logged(log, WriteResult::Sent(SetMeterConfig(s, addresses, block)), page_events::kSetMeter);
}

// ---------------------------------------------------------------- inverter addresses and acquisition

GroupRead ReadAcquisition(TarnDataLog& s) {
    if (GetAcquisitionOptions(s) != 0) return Failed("the acquisition options query");
    // Any non-zero option counts as on, and the fields follow the order of kAcquisitionOptions.
    const auto options = s.Store<AddressData>().Get().acquisitionOptions;
    Json f = Json::object();
    for (size_t i = 0; i < options.size(); ++i) f[field::kAcquisitionOptions[i].name] = options[i] != 0;
    return Ok(std::move(f));
}

WriteResult WriteAcquisition(TarnDataLog& s, const Json& f, const EventSink& log) {
    std::array<uint8_t, 4> options{};
    for (size_t i = 0; i < options.size(); ++i) options[i] = Switch(f, field::kAcquisitionOptions[i]) ? 1 : 0;
    // The store is updated before the request, as the page's own write does, so a failed send
    // still leaves the new options cached.
    s.Store<AddressData>().Update([&](AddressData& d) { d.acquisitionOptions = options; });
    return Logged(log, WriteResult::Sent(SetAcquisitionOptions(s, options)), page_events::kSetAcquisition);
}

GroupRead ReadInverters(TarnDataLog& s) {
    if (GetInverterAddressList(s) != 0) return Failed("the inverter address list query");
    const AddressData d = s.Store<AddressData>().Get();
    Json list = Json::array();
    for (const InverterAddressRecord& r : d.addressList)
        list.push_back(Json{{"serial_number", r.serialNumber}, {"modbus_address", r.modbusAddress}});
    Json f = Json::object();
    // The box number is taken from the first record, and 0 stands for an empty list.
    f[field::kBoxNumber.name] = d.addressList.empty() ? 0 : d.addressList.front().boxNumber;
    f[field::kInverters.name] = std::move(list);
    return Ok(std::move(f));
}

WriteResult WriteInverters(TarnDataLog& s, const Json& f, const EventSink& log) {
    std::vector<InverterAddressRecord> list;
    // Rows are taken in snapshot order; a text in {text, bytes} form gives back its raw bytes.
    for (const Json& row : f.at(field::kInverters.name)) {
        InverterAddressRecord r;
        r.serialNumber = TextBytes(row.at("serial_number")).value_or("");
        r.modbusAddress = static_cast<uint8_t>(row.at("modbus_address").get<int64_t>());
        // Each serial goes through the same rule the address page uses, and the first one that
        // fails refuses the whole list with nothing sent.
        if (address_rules::CheckSerial(r.serialNumber) != address_rules::SerialProblem::None)
            return WriteResult::Refuse(
                "", "inverter serial number \"" + ShownText(r.serialNumber) + "\" is empty or too long");
        list.push_back(std::move(r));
    }
    if (address_rules::HasDuplicateAddress(list))
        return WriteResult::Refuse("", "two inverters share a Modbus address");
    // Every record gets the group's single box number before the list is sent.
    address_rules::SetBoxNumber(list, static_cast<uint8_t>(Whole(f, field::kBoxNumber)));
    WriteResult written =
        Logged(log, WriteResult::Sent(SetInverterAddressList(s, list)), page_events::kConfigureAddresses);
    // The cached list changes only after the logger accepted the new one.
    if (written.Ok()) s.Store<AddressData>().Update([&](AddressData& d) { d.addressList = list; });
    return written;
}

// ---------------------------------------------------------------- remote control

GroupRead ReadRemote(TarnDataLog& s) {
    if (GetRemoteControlValues(s) != 0) return Failed("the remote control query");
    const RemoteControlData d = s.Store<RemoteControlData>().Get();
    Json f = Json::object();
    // The first kRemoteWholeValues entries are cast to int64_t, which drops any fraction the
    // logger's value holds.
    for (size_t i = 0; i < 5; ++i)
        f[field::kRemoteValues[i].name] = i < field::kRemoteWholeValues
                                              ? WholeValue(static_cast<int64_t>(d.remoteControlValues[i]))
                                              : DecimalValue(d.remoteControlValues[i]);
    return Ok(std::move(f));
}

// Set points go to the plant at once: a restore sends only those that differ
// from what the logger holds, each through the page's own checks, whole
// numbers as the page takes them.
WriteResult WriteRemote(TarnDataLog& s, const Json& f, const EventSink& log) {
    using Write = WriteResult (*)(TarnDataLog&, int64_t);
    struct Item {
        Write write;
        const WriteEvents& events;
    };
    // Indexed in the order of kRemoteValues, so items[i] writes field i.
    const Item items[5] = {{remote_writes::WriteSubArraySwitch, remote_writes::kSubArrayEvents},
                           {remote_writes::WriteActivePower, remote_writes::kActivePowerEvents},
                           {remote_writes::WritePercent, remote_writes::kPercentEvents},
                           {remote_writes::WritePowerFactor, remote_writes::kPowerFactorEvents},
                           {remote_writes::WriteReactivePower, remote_writes::kReactivePowerEvents}};
    const GroupRead now = ReadRemote(s);
    if (!now.ok)
        return WriteResult::Refuse("", "the logger's remote control values could not be read first: " + now.error);
    std::vector<size_t> differing;
    // Every differing value is checked before any is sent, so one value that cannot go out, such
    // as 12.5, refuses the write before anything reaches the plant.
    for (size_t i = 0; i < 5; ++i) {
        const FieldSpec& field = field::kRemoteValues[i];
        if (!Differs(now.fields, f, field)) continue;
        const double d = Decimal(f, field);
        if (d != std::trunc(d) || std::fabs(d) >= remote_writes::kReactivePowerLimit)
            return WriteResult::Refuse("", std::string(field.name) + " must be a whole number");
        differing.push_back(i);
    }
    Steps steps;
    // Values go out in table order. A failure stops the rest and names the value, while the
    // earlier ones stay set on the logger.
    for (size_t i : differing) {
        const char* name = field::kRemoteValues[i].name;
        WriteResult written =
            Logged(log, items[i].write(s, static_cast<int64_t>(Decimal(f, field::kRemoteValues[i]))), items[i].events);
        if (!written.Ok()) return steps.Stop(Named(name, std::move(written)), name);
        steps.done.push_back(name);
    }
    return steps.Finished();
}

// Lists of the field table's rows.
template <size_t N>
std::vector<FieldSpec> Fields(const FieldSpec (&rows)[N]) {
    // Copies every row of a fixed field array, in order, into a group's field list.
    return {std::begin(rows), std::end(rows)};
}

std::vector<GroupSpec> MakeGroups() {
    using namespace field;
    // The order of the groups pushed here is the order Groups() returns and FindGroup searches.
    std::vector<GroupSpec> g;
    // An empty write makes identity a read-only group.
    g.push_back({"identity",
                 "Logger identity",
                 "数据采集器标识",
                 {kSerialNumber, kFirmwareVersion, kProtocolVersion},
                 ReadIdentity,
                 {}});
    // The four address rows come first and the DHCP switch after them, matching the order WriteLan
    // sends them in.
    GroupSpec lan{"lan", "Network (LAN)", "网络 (LAN)", Fields(kLanAddresses), ReadLan, WriteLan, true};
    lan.fields.push_back(kDhcp);
    g.push_back(std::move(lan));
    g.push_back({"export_control",
                 "Export limitation",
                 "防逆流",
                 {kArcb, kDred, kRcr, kHvExportLimit, kPowerCompensation, kPtRatio, kExportCapacity, kExportCtRatio,
                  kUpperPowerLimit},
                 ReadExportControl,
                 WriteExportControl});
    g.push_back({"compensation",
                 "Reactive power compensation",
                 "无功补偿",
                 {kCompensationCt, kPowerFactor},
                 ReadCompensation,
                 WriteCompensation});
    g.push_back({"uk_safety",
                 "UK safety regulations",
                 "英国安规",
                 {kUkCapacity, kLimitCurrent, kEnvironment},
                 ReadUkSafety,
                 WriteUkSafety});
    g.push_back({"meter_wiring", "Meter wiring", "电表接线方式", {kWiringMode}, ReadWiring, WriteWiring});
    g.push_back({"comm_timeout",
                 "Export control communication timeout",
                 "通讯超时",
                 {kTimeoutEnabled, kTimeoutSeconds},
                 ReadTimeout,
                 WriteTimeout});
    g.push_back({"scb", "SCB (PLC) settings", "SCB (PLC) 参数", {kScbCount, kScbBox, kScbProtocol}, ReadScb, WriteScb});
    g.push_back({"relays",
                 "OVGR and RPR relays",
                 "OVGR 和 RPR 继电器",
                 {kOvgr.on, kOvgr.contact, kOvgr.recovery, kRpr.on, kRpr.contact, kRpr.recovery},
                 ReadRelays,
                 WriteRelays});
    // Switches, then values, then addresses, each in the order of its field array.
    GroupSpec protocolGroup{"protocol",   "Protocol settings", "协议设置", Fields(kProtocolSwitches),
                            ReadProtocol, WriteProtocol};
    for (const FieldSpec& f : kProtocolValues) protocolGroup.fields.push_back(f);
    for (const FieldSpec& f : kProtocolAddresses) protocolGroup.fields.push_back(f);
    g.push_back(std::move(protocolGroup));
    // Only loggers of version 2 report their APN.
    g.push_back({"apn", "GPRS APN", "GPRS APN", {kApn, kApnUser}, ReadApn, {}, false, [](TarnDataLog& s) {
                     return s.LoggerVersion() == 2;
                 }});
    g.push_back({"meter", "Meter table", "电表配置", {kMeterAddresses, kMeterPrecisions}, ReadMeter, WriteMeter});
    g.push_back({"acquisition", "Acquisition options", "采集选项", Fields(kAcquisitionOptions), ReadAcquisition,
                 WriteAcquisition});
    g.push_back({"inverters",
                 "Inverter address table",
                 "逆变器地址表",
                 {kBoxNumber, kInverters},
                 ReadInverters,
                 WriteInverters,
                 true});
    // The field order matches the items table in WriteRemote, which pairs them by index.
    g.push_back(
        {"remote_control", "Remote control values", "远程控制值", Fields(kRemoteValues), ReadRemote, WriteRemote});
    return g;
}

bool FitsRange(const Json& v, const FieldSpec& f, bool whole) {
    // A whole field needs a JSON integer, so 3.0 stored as a decimal fails while 3 passes; the
    // bounds are inclusive.
    if (whole ? !v.is_number_integer() : !v.is_number()) return false;
    const double d = v.get<double>();
    return d >= f.min && d <= f.max;
}

std::optional<std::string> CheckOne(const FieldSpec& f, const Json& v) {
    const std::string name(f.name);
    // Null passes only for a field that allows it; for any other field it fails the kind check
    // below.
    if (v.is_null() && f.unreported) return std::nullopt;
    switch (f.kind) {
        case K::kWhole:
            if (!FitsRange(v, f, true))
                return name + " must be a whole number from " + ValueText(f.min) + " to " + ValueText(f.max);
            return std::nullopt;
        case K::kDecimal:
            if (!FitsRange(v, f, false))
                return name + " must be a number from " + ValueText(f.min) + " to " + ValueText(f.max);
            return std::nullopt;
        case K::kSwitch:
            if (!v.is_boolean()) return name + " must be true or false";
            return std::nullopt;
        case K::kText:
            if (!TextBytes(v)) return name + " must be a text";
            return std::nullopt;
        case K::kWholeList:
        case K::kDecimalList: {
            // A count of 0 allows a list of any length; otherwise the length must match exactly.
            if (!v.is_array() || (f.count && v.size() != f.count))
                return name + " must be a list of " + std::to_string(f.count) + " numbers";
            for (const Json& e : v)
                if (!FitsRange(e, f, f.kind == K::kWholeList))
                    return name + " holds a value outside " + ValueText(f.min) + " to " + ValueText(f.max);
            return std::nullopt;
        }
        case K::kInverters: {
            // Each entry needs exactly the two keys, a serial that TextBytes accepts, and an
            // integer address from 1 to 247.
            if (!v.is_array() || v.size() > address::kMaxRecords) return name + " must be a list of at most 255";
            for (const Json& e : v) {
                if (!e.is_object() || e.size() != 2 || !e.contains("serial_number") ||
                    !TextBytes(e.at("serial_number")) || !e.contains("modbus_address") ||
                    !e.at("modbus_address").is_number_integer())
                    return name + " entries need serial_number and modbus_address";
                const int64_t a = e.at("modbus_address").get<int64_t>();
                if (a < 1 || a > 247) return name + ": Modbus addresses run from 1 to 247";
            }
            return std::nullopt;
        }
    }
    // Reached only for a kind value outside the cases above, which is treated as valid.
    return std::nullopt;
}

}  // namespace

const std::vector<GroupSpec>& Groups() {
    // Built once on first use; the local static gives every caller the same table.
    static const std::vector<GroupSpec> groups = [] {
        std::vector<GroupSpec> made = MakeGroups();
        // Every read keeps the logger's texts as bytes: one in another code
        // page than UTF-8 shows escaped and saves whole instead of failing.
        for (GroupSpec& g : made)
            g.read = [read = std::move(g.read)](TarnDataLog& s) {
                GroupRead r = read(s);
                KeepTextBytes(r.fields);
                return r;
            };
        return made;
    }();
    return groups;
}

const GroupSpec* FindGroup(std::string_view name) {
    // A linear search by name over the fixed groups; Modbus slave groups are not in this table.
    for (const GroupSpec& g : Groups())
        if (g.name == name) return &g;
    return nullptr;
}

GroupSpec ModbusSlaveGroup(uint8_t slave) {
    GroupSpec g;
    // The name is the slave address in plain decimal, which GroupByName parses back.
    g.name = "modbus_slave_" + std::to_string(slave);
    g.title = "Inverter registers, Modbus address " + std::to_string(slave);
    g.titleZh = "逆变器寄存器, Modbus地址 " + std::to_string(slave);
    // One field per register block, each a list of exactly block.count values from 0 to 65535.
    for (const auto& block : modbus_blocks::kAll)
        g.fields.push_back({block.name, "", K::kWholeList, 0, 65535, block.count});
    // The slave address is copied into the read, so the group stays valid after this call returns.
    g.read = [slave](TarnDataLog& s) {
        Json f = Json::object();
        for (const auto& block : modbus_blocks::kAll) {
            // Blocks are read in the order of modbus_blocks::kAll, and the first failure ends the
            // read with no fields.
            if (ReadModbusRegisters(s, slave, block.start, block.count) != 0)
                return Failed(FormatText("the register read at %u", unsigned{block.start}));
            Json values = Json::array();
            // Each answer replaces the store's registers, so they are copied before the next block
            // is read.
            for (uint16_t v : s.Store<ModbusData>().Get().registers) values.push_back(int64_t{v});
            // An answer with a different number of registers counts as a failure, so every saved
            // block has its full count.
            if (values.size() != block.count)
                return Failed(FormatText("the register read at %u (short answer)", unsigned{block.start}));
            f[block.name] = std::move(values);
        }
        return Ok(std::move(f));
    };
    return g;
}

std::optional<GroupSpec> GroupByName(std::string_view name) {
    // A fixed group wins; only otherwise is the name tried as a Modbus slave group.
    if (const GroupSpec* g = FindGroup(name)) return *g;
    constexpr std::string_view prefix = "modbus_slave_";
    if (name.substr(0, prefix.size()) == prefix) {
        // Only the name the group is saved under: "modbus_slave_07" is another group.
        const auto slave = ReadWholeNumber(name.substr(prefix.size()));
        // For example, modbus_slave_7 builds the group for slave 7, while modbus_slave_07 and
        // modbus_slave_248 give nullopt.
        if (slave && *slave >= 1 && *slave <= 247 && std::to_string(*slave) == name.substr(prefix.size()))
            return ModbusSlaveGroup(static_cast<uint8_t>(*slave));
    }
    return std::nullopt;
}

const FieldSpec* FindField(const GroupSpec& group, std::string_view name) {
    // A linear search; the first field with the name wins.
    for (const FieldSpec& f : group.fields)
        if (name == f.name) return &f;
    return nullptr;
}

std::optional<std::string> CheckFields(const GroupSpec& group, const Json& fields) {
    // The checks run in order: every field present, every field valid, then no unknown keys, and
    // the first problem found is reported with the group's name.
    if (!fields.is_object()) return group.name + ": fields must be an object";
    for (const FieldSpec& f : group.fields) {
        if (!fields.contains(f.name)) return group.name + ": " + f.name + " is missing";
        if (auto wrong = CheckOne(f, fields[f.name])) return group.name + ": " + *wrong;
    }
    for (const auto& [name, value] : fields.items())
        if (!FindField(group, name)) return group.name + ": no field " + name;
    return std::nullopt;
}

// Parses one field's value as typed by a user and checks it as CheckOne would. On failure why
// holds the reason and the result is nullopt.
std::optional<Json> ParseFieldText(const FieldSpec& field, std::string_view text, std::string& why) {
    // Every kind but text parses the trimmed input.
    const std::string trimmed = TrimBlanks(text);
    auto one = [&](std::string_view t, bool whole) -> std::optional<Json> {
        if (whole) {
            if (auto v = ReadWholeNumber(t)) return Json(*v);
        } else if (auto v = ReadDecimalNumber(t)) {
            return Json(*v);
        }
        // The message quotes the exact piece that failed, so for a list it names the bad element.
        why = std::string(field.name) + ": \"" + std::string(t) + "\" is no " + (whole ? "whole " : "") + "number";
        return std::nullopt;
    };
    std::optional<Json> value;
    switch (field.kind) {
        case K::kWhole:
            value = one(trimmed, true);
            break;
        case K::kDecimal:
            value = one(trimmed, false);
            break;
        case K::kSwitch:
            // Only these six spellings are accepted, with exact case.
            if (trimmed == "on" || trimmed == "true" || trimmed == "1") return Json(true);
            if (trimmed == "off" || trimmed == "false" || trimmed == "0") return Json(false);
            why = std::string(field.name) + ": \"" + trimmed + "\" is not on or off";
            return std::nullopt;
        case K::kText:
            // Text is kept untrimmed, so leading and trailing blanks stay part of the value.
            return TextValue(std::string(text));
        case K::kWholeList:
        case K::kDecimalList: {
            Json list = Json::array();
            std::string_view rest = trimmed;
            // Splits at commas. An empty input gives an empty list, and a trailing comma ends the
            // loop, so "1,2," reads as two values; an empty piece in the middle, as in "1,,2",
            // fails as no number.
            while (!rest.empty()) {
                const size_t comma = rest.find(',');
                auto v = one(TrimBlanks(rest.substr(0, comma)), field.kind == K::kWholeList);
                if (!v) return std::nullopt;
                list.push_back(*v);
                rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
            value = std::move(list);
            break;
        }
        case K::kInverters: {
            // serial:address,serial:address
            Json list = Json::array();
            std::string_view rest = trimmed;
            while (!rest.empty()) {
                const size_t comma = rest.find(',');
                const std::string item = TrimBlanks(rest.substr(0, comma));
                // The split uses the last colon, so a serial may itself contain colons: "AB:12:5"
                // gives serial AB:12 and address 5.
                const size_t colon = item.rfind(':');
                const auto address = colon == std::string::npos
                                         ? std::nullopt
                                         : ReadWholeNumber(std::string_view(item).substr(colon + 1));
                if (!address) {
                    why = std::string(field.name) + ": \"" + item + "\" is not SERIAL:ADDRESS";
                    return std::nullopt;
                }
                list.push_back(Json{{"serial_number", item.substr(0, colon)}, {"modbus_address", *address}});
                rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
            value = std::move(list);
            break;
        }
    }
    if (!value) return std::nullopt;
    // The parsed value still has to pass the same range, count and address checks a saved file
    // passes.
    if (auto wrong = CheckOne(field, *value)) {
        why = *wrong;
        return std::nullopt;
    }
    return value;
}

bool SameValue(const Json& a, const Json& b) {
    // When either side is a string, both are compared as bytes, so a plain string equals a {text,
    // bytes} object holding the same bytes, while a string never equals a number.
    if (a.is_string() || b.is_string()) {
        const auto x = TextBytes(a), y = TextBytes(b);
        if (x || y) return x && y && *x == *y;
    }
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        // Relative tolerance with a floor of 1: 1000000 and 1000000.5 count as equal, and so do
        // 0.1 and 0.1000005, while 0.1 and 0.1001 do not.
        return std::fabs(x - y) <= 1e-6 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        // Arrays compare element by element, in order.
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        // Objects compare key by key regardless of order, after their sizes have matched.
        for (const auto& [k, v] : a.items()) {
            const auto other = b.find(k);
            if (other == b.end() || !SameValue(v, *other)) return false;
        }
        return true;
    }
    return a == b;
}

std::string ValueText(const Json& value) {
    // Texts in either form show through ShownText, so bytes that are not UTF-8 appear escaped.
    if (auto text = TextBytes(value)) return ShownText(*text);
    if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
    if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
    if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
    if (value.is_number()) {
        // Six decimals with trailing zeros and any bare point removed: 1.5 shows as 1.5 and 2.0 as
        // 2.
        std::string t = FormatText("%.6f", value.get<double>());
        while (!t.empty() && t.back() == '0') t.pop_back();
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    }
    if (value.is_array()) {
        std::string out;
        for (const Json& e : value) {
            if (!out.empty()) out += ",";
            // An inverter row shows as SERIAL:ADDRESS; anything else as itself.
            const auto serial = e.is_object() ? e.find("serial_number") : e.end();
            const auto address = e.is_object() ? e.find("modbus_address") : e.end();
            // Only an object with exactly those two keys shows in the SERIAL:ADDRESS form that
            // ParseFieldText reads back.
            if (e.is_object() && e.size() == 2 && serial != e.end() && address != e.end())
                out += ValueText(*serial) + ":" + ValueText(*address);
            else
                out += ValueText(e);
        }
        return out;
    }
    // Null shows as not reported, the meaning it has for kScbProtocol.
    if (value.is_null()) return "(not reported)";
    // Anything else is dumped as compact JSON, with invalid UTF-8 replaced so the dump cannot fail
    // on it.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kelvora::record
