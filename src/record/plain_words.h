#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "record/groups.h"

// The record's fields in the words an installer and a plant owner read: a
// title in English and in Chinese for every field of the group table, its
// value with its unit ("100 kW", "on", "three-wire three-phase"), and the
// compare's rows in those words, differences first. The commissioning report
// and the Compare table of both windows take their texts from here.
namespace kelvora::record {

struct Words {
    const char* en;
    const char* zh;
    const char* In(bool chinese) const { return chinese ? zh : en; }
};

// The field's title ("High-voltage export limit", "CT ratio"); the field's
// own name when the table has none.
std::string FieldTitle(std::string_view group, std::string_view field, bool chinese);
// Whether the table has a title for the field (every fixed group's field has one).
bool HasFieldTitle(std::string_view group, std::string_view field);
// The group's title ("Export limitation"); the name for an unknown group.
std::string GroupTitle(std::string_view group, bool chinese);
// A value in plain words with its unit: switches "on"/"off" (开启/关闭),
// choices by their name, numbers with their unit, lists comma-separated.
std::string PlainValue(std::string_view group, std::string_view field, const Json& value, bool chinese);

// One row of the Compare table.
struct CompareRow {
    std::string group;       // the group's name ("export_control")
    std::string field;       // the field's name
    std::string groupTitle;  // in the chosen language
    std::string title;       // the field's title in the chosen language
    std::string a, b;        // the values in plain words; "(not read)" / "(未读取)" where a side has none
    bool differs = false;
};
// The compare of two snapshots in plain words: the differing rows first (in
// group order), then, when `all`, the equal ones.
std::vector<CompareRow> CompareRows(const Json& a, const Json& b, bool all, bool chinese);
// The mark of a row that a screen reader and a printout keep.
const char* DiffersMark(bool differs, bool chinese);

}  // namespace kelvora::record
