#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/groups.h"

// A plant file: the loggers of one plant, one row each. As CSV, a header row
// and one row per logger; the first columns are "address" (HOST[:PORT]),
// "serial" (the serial number expected there, may be empty) and "name";
// further columns "group.key" carry the logger's own value of a field where it
// differs from the shared template (an empty cell: the template's). As JSON,
// the same as a list of objects keyed by those columns.
namespace kelvora::fleet {

using record::Json;

// No plant file comes near this size (a thousand loggers with every field).
constexpr size_t kMaxPlantBytes = 4u << 20;

struct PlantLogger {
    std::string address;  // as written: HOST or HOST:PORT
    std::string host;
    int port = 0;        // 0: the logger's default port
    std::string serial;  // expected; empty when not known
    std::string name;
    Json values = Json::object();  // {group: {field: value}}, each checked against its field
    int line = 0;                  // where the row starts in the file (1 for the header), for messages
};

struct Plant {
    std::vector<PlantLogger> loggers;
};

// Parses a plant file's text (CSV, or JSON when it starts with '[' or '{');
// nothing, with `error` naming the line (or entry) and the fault, when it
// cannot: a missing or misplaced first column, a group or field this program
// does not know, a value its field cannot hold, an address that is no
// HOST[:PORT], the same address twice, no logger at all.
std::optional<Plant> ParsePlant(std::string_view text, std::string& error);
// Reads (a regular file of at most kMaxPlantBytes) and parses a plant file.
std::optional<Plant> LoadPlant(const std::string& path, std::string& error);

// The template's values for one group with a logger's own values over them.
Json ValuesFor(const Json& templateSnapshot, const PlantLogger& logger, const std::string& group);

// One CSV field, quoted when it must be.
std::string CsvField(std::string_view text);
// A starting plant file: the header and one row per logger (address, serial, name).
std::string PlantCsv(const std::vector<PlantLogger>& loggers);

}  // namespace kelvora::fleet
