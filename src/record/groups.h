#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record/write_result.h"

// The groups of a commissioning record: what one snapshot reads, by which
// call, under which plain field names and units, and how a group is written
// back and read again. A new page adds one row to the table in groups.cpp.
namespace kelvora {

class TarnDataLog;

namespace record {

using Json = nlohmann::ordered_json;

// Where a write's event pair goes (English, Chinese); may be empty.
using EventSink = std::function<void(const std::string& english, const std::string& chinese)>;

enum class FieldKind {
    kWhole,        // a whole number within [min, max]
    kDecimal,      // a decimal number within [min, max]
    kSwitch,       // true / false
    kText,         // a text
    kWholeList,    // whole numbers, each within [min, max]; `count` of them when count > 0
    kDecimalList,  // decimal numbers, each within [min, max]; `count` of them when count > 0
    kInverters,    // a list of {"serial_number": text, "modbus_address": 1..247}
};

struct FieldSpec {
    const char* name;
    const char* unit;  // "" when the value has none
    FieldKind kind;
    double min = 0, max = 0;
    size_t count = 0;
    // Some loggers do not report this field: it is then recorded as null,
    // and a write leaves it as the logger has it.
    bool unreported = false;
};

// What one group's read gave: its fields, or why it failed.
struct GroupRead {
    bool ok = false;
    Json fields = Json::object();
    std::string error;
};

struct GroupSpec {
    std::string name{};
    std::string title{};    // English
    std::string titleZh{};  // Chinese
    std::vector<FieldSpec> fields{};
    std::function<GroupRead(TarnDataLog&)> read{};
    // Writes every field of the group (checked by CheckFields first) and logs
    // each request's event pair; empty for a group that is recorded but not restorable.
    std::function<WriteResult(TarnDataLog&, const Json&, const EventSink&)> write{};
    // Settings that belong to one logger in one plant (its address, its
    // inverters): restored only on an explicit choice.
    bool identityBound = false;
    // Whether this logger reports the group at all (empty: every logger); a
    // snapshot leaves out what the logger does not offer.
    std::function<bool(TarnDataLog&)> offered{};
};

// Every fixed group, in the order a snapshot reads them.
const std::vector<GroupSpec>& Groups();
const GroupSpec* FindGroup(std::string_view name);
// The four register blocks of one Modbus slave ("modbus_slave_<n>"), read only.
GroupSpec ModbusSlaveGroup(uint8_t slave);
// A fixed group or a Modbus slave's group by name.
std::optional<GroupSpec> GroupByName(std::string_view name);

const FieldSpec* FindField(const GroupSpec& group, std::string_view name);
// Nothing when every field of the group is present and fits; otherwise what is wrong, in one line.
std::optional<std::string> CheckFields(const GroupSpec& group, const Json& fields);
// A field's value from the text a user typed (numbers through the one number
// reader; switches as on/off, true/false or 1/0; lists comma-separated).
// Nothing, with `why` set, when the text does not fit the field.
std::optional<Json> ParseFieldText(const FieldSpec& field, std::string_view text, std::string& why);
// A logger's text as a value. Texts are bytes on the wire: one that is valid
// UTF-8 is kept as it is; any other is kept whole as {"text": shown with \xNN
// for each byte that is no UTF-8 (and \\ for a backslash), "bytes": its
// bytes in hex}, so it shows, saves and reads back to the same bytes.
Json TextValue(const std::string& bytes);
// The bytes of a text value in either form; nothing when `value` is neither.
std::optional<std::string> TextBytes(const Json& value);
// The text shown for these bytes: themselves when valid UTF-8, else escaped as above.
std::string ShownText(const std::string& bytes);
bool IsUtf8(std::string_view bytes);
// Every text in `value` (in objects and lists too) that is no UTF-8 as TextValue.
void KeepTextBytes(Json& value);

// Equal as the logger would hold them: numbers within a millionth.
bool SameValue(const Json& a, const Json& b);
// A value as one line of text: numbers without trailing zeros, lists comma-separated.
std::string ValueText(const Json& value);

}  // namespace record
}  // namespace kelvora
