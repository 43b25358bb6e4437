/*
 * Turns a plant file's text, CSV or a JSON list, into a Plant. Both forms are flattened to (column
 * name, cell text) pairs and fed to one Builder. The Builder checks value columns against the
 * known groups and fields, parses each cell by its field, resolves the address and rejects a
 * HOST:PORT already seen. Only SplitCsv deals with quoting and line counting. CsvField and
 * PlantCsv go the other way and write a starting file.
 */
#include "fleet/plant.h"

#include <set>

#include "app/CommandLine.h"
#include "platform/files.h"
#include "record/snapshot.h"

namespace kelvora::fleet {
namespace {

const char* const kFirstColumns[] = {"address", "serial", "name"};

// CSV records as RFC 4180 has them: commas, fields in double quotes with ""
// for a quote, line breaks inside quotes kept. Each record with the line it starts on.
struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;
};

// A state machine over single characters. `quoted` holds inside quotes, `fieldStarted` holds once
// a field has content or an opening quote, and `afterQuote` holds between a closing quote and the
// next comma or line end. `line` counts every newline, quoted ones too, so each record keeps the
// line it began on.
std::optional<std::vector<CsvRecord>> SplitCsv(std::string_view text, std::string& error) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    bool quoted = false, fieldStarted = false, afterQuote = false;
    int line = 1;
    record.line = 1;
    auto endField = [&] {
        record.fields.push_back(std::move(field));
        field.clear();
        fieldStarted = afterQuote = false;
    };
    auto endRecord = [&] {
        endField();
        // A blank line is no logger.
        if (!(record.fields.size() == 1 && record.fields[0].empty())) records.push_back(std::move(record));
        record = CsvRecord{};
        // Set after the newline was counted, so the next record starts on the following line.
        record.line = line;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote, and a lone quote closes the
            // field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
                afterQuote = true;
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            endField();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        } else if (c == '\n') {
            ++line;
            endRecord();
        } else if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (afterQuote) {
            error = "line " + std::to_string(line) + ": text after a closing quote";
            return std::nullopt;
        } else {
            fieldStarted = true;
            field += c;
        }
    }
    if (quoted) {
        error = "line " + std::to_string(record.line) + ": a quote is never closed";
        return std::nullopt;
    }
    // Ends a last record that has no newline after it. After a final newline nothing is pending,
    // so no empty record is added.
    if (fieldStarted || !record.fields.empty()) endRecord();
    return records;
}

// A value column's group and field, or why not.
struct Column {
    record::GroupSpec group;
    const record::FieldSpec* field = nullptr;
};

// Splits at the first dot, so "a.b.c" is looked up as group "a" and field "b.c".
std::optional<Column> ValueColumn(const std::string& name, std::string& why) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        why = "column \"" + name + "\" is not group.key";
        return std::nullopt;
    }
    auto group = record::GroupByName(name.substr(0, dot));
    if (!group) {
        why = "column \"" + name + "\": no group \"" + name.substr(0, dot) + "\" (kelvora-cli groups lists them)";
        return std::nullopt;
    }
    Column c{*group, nullptr};
    c.field = record::FindField(c.group, name.substr(dot + 1));
    if (!c.field) {
        why = "column \"" + name + "\": " + c.group.name + " has no field \"" + name.substr(dot + 1) + "\"";
        return std::nullopt;
    }
    return c;
}

// Builds the plant from rows of (column name, cell) pairs.
struct Builder {
    Plant plant;
    std::set<std::string> addresses;

    // where: "line 3" or "entry 2"
    bool Add(const std::vector<std::pair<std::string, std::string>>& cells, int line, const std::string& where,
             std::string& error) {
        // The three fixed columns are taken as written. Any other column is a group.key whose
        // non-empty cell is parsed by its field; an empty cell stores nothing, leaving the
        // template's value. The first failure ends the whole file with `where` in front of the
        // reason.
        PlantLogger l;
        l.line = line;
        for (const auto& [column, cell] : cells) {
            if (column == "address") {
                l.address = cell;
            } else if (column == "serial") {
                l.serial = cell;
            } else if (column == "name") {
                l.name = cell;
            } else if (!cell.empty()) {
                std::string why;
                auto c = ValueColumn(column, why);
                if (!c) {
                    error = where + ": " + why;
                    return false;
                }
                auto value = record::ParseFieldText(*c->field, cell, why);
                if (!value) {
                    error = where + ": " + c->group.name + "." + why;
                    return false;
                }
                l.values[c->group.name][c->field->name] = *value;
            }
        }
        if (!ParseLoggerAddress(l.address, l.host, l.port)) {
            error = where + ": address \"" + l.address + "\" is no HOST[:PORT]";
            return false;
        }
        // Port 0 is keyed as 1234, so HOST and HOST:1234 count as one logger and the second row is
        // rejected.
        const std::string key = l.host + ":" + std::to_string(l.port ? l.port : 1234);
        if (!addresses.insert(key).second) {
            error = where + ": the logger at " + key + " is named twice";
            return false;
        }
        plant.loggers.push_back(std::move(l));
        return true;
    }
};

std::optional<Plant> ParseCsv(std::string_view text, std::string& error) {
    auto records = SplitCsv(text, error);
    if (!records) return std::nullopt;
    if (records->empty()) {
        error = "no header row";
        return std::nullopt;
    }
    const std::vector<std::string>& header = (*records)[0].fields;
    // The header must begin exactly address,serial,name in that order. Later columns must be
    // group.key, and no column name may repeat.
    for (size_t i = 0; i < 3; ++i)
        if (header.size() <= i || header[i] != kFirstColumns[i]) {
            error = "line 1: the columns begin address,serial,name";
            return std::nullopt;
        }
    std::set<std::string> seen;
    for (size_t i = 0; i < header.size(); ++i) {
        std::string why;
        if (i >= 3 && !ValueColumn(header[i], why)) {
            error = "line 1: " + why;
            return std::nullopt;
        }
        if (!seen.insert(header[i]).second) {
            error = "line 1: column \"" + header[i] + "\" twice";
            return std::nullopt;
        }
    }
    Builder b;
    for (size_t r = 1; r < records->size(); ++r) {
        const CsvRecord& rec = (*records)[r];
        const std::string where = "line " + std::to_string(rec.line);
        // A shorter row is allowed; its missing trailing cells are simply not passed on. A longer
        // row is refused.
        if (rec.fields.size() > header.size()) {
            error = where + ": more fields than columns";
            return std::nullopt;
        }
        std::vector<std::pair<std::string, std::string>> cells;
        for (size_t i = 0; i < rec.fields.size(); ++i) cells.emplace_back(header[i], rec.fields[i]);
        if (!b.Add(cells, rec.line, where, error)) return std::nullopt;
    }
    return std::move(b.plant);
}

std::optional<Plant> ParseJson(std::string_view text, std::string& error) {
    Json list;
    try {
        list = Json::parse(text);
    } catch (const Json::exception& e) {
        error = std::string("no JSON: ") + e.what();
        return std::nullopt;
    }
    if (!list.is_array()) {
        error = "a JSON plant file is a list of loggers";
        return std::nullopt;
    }
    Builder b;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "entry " + std::to_string(i + 1);
        const Json& entry = list[i];
        if (!entry.is_object() || !entry.contains("address")) {
            error = where + ": an object with at least \"address\"";
            return std::nullopt;
        }
        std::vector<std::pair<std::string, std::string>> cells;
        for (const auto& [key, value] : entry.items()) {
            // A value may be written as JSON (a number, a switch) or as the text a CSV cell holds.
            if (value.is_string())
                cells.emplace_back(key, value.get<std::string>());
            else if (value.is_number() || value.is_boolean())
                cells.emplace_back(key, value.is_boolean() ? (value.get<bool>() ? "on" : "off") : value.dump());
            else if (!value.is_null()) {
                error = where + ": \"" + key + "\" is neither text, number nor switch";
                return std::nullopt;
            }
        }
        // The entry's position, counted from 1, is stored as its line and named in messages.
        if (!b.Add(cells, static_cast<int>(i + 1), where, error)) return std::nullopt;
    }
    return std::move(b.plant);
}

}  // namespace

std::optional<Plant> ParsePlant(std::string_view text, std::string& error) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a spreadsheet's BOM
    const size_t first = text.find_first_not_of(" \t\r\n");
    // The first non-blank character picks the form. '[' or '{' means JSON, so a lone object is
    // parsed and then refused as no list. Anything else, empty text included, goes to CSV, where
    // empty text gives "no header row".
    auto plant = first != std::string_view::npos && (text[first] == '[' || text[first] == '{') ? ParseJson(text, error)
                                                                                               : ParseCsv(text, error);
    // A CSV with only its header, or an empty JSON list, parses but is refused here.
    if (plant && plant->loggers.empty()) {
        error = "names no logger";
        return std::nullopt;
    }
    return plant;
}

std::optional<Plant> LoadPlant(const std::string& path, std::string& error) {
    std::string text;
    if (const int e = platform::ReadInputFile(path, kMaxPlantBytes, &text)) {
        error = path + ": " + platform::ErrorText(e);
        return std::nullopt;
    }
    auto plant = ParsePlant(text, error);
    if (!plant) error = path + ": " + error;
    return plant;
}

// Starts from the template's values for the group and overwrites only the fields the logger's row
// set, so cells left empty keep the template's values.
Json ValuesFor(const Json& templateSnapshot, const PlantLogger& logger, const std::string& group) {
    Json values = record::GroupValues(templateSnapshot, group);
    if (const auto own = logger.values.find(group); own != logger.values.end())
        for (const auto& [field, value] : own->items()) values[field] = value;
    return values;
}

// Quotes only when a comma, quote, CR or LF appears, doubling each quote: a"b becomes "a""b",
// which SplitCsv reads back as a"b.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string PlantCsv(const std::vector<PlantLogger>& loggers) {
    std::string out = "address,serial,name\n";
    for (const PlantLogger& l : loggers)
        out += CsvField(l.address) + "," + CsvField(l.serial) + "," + CsvField(l.name) + "\n";
    return out;
}

}  // namespace kelvora::fleet
