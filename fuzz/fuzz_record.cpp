// The record layer on a snapshot file of any content: it is refused with a
// reason or it loads, and then every group's values show as text, a known
// group's fields check, the snapshot compares equal to itself and against
// a good one without reading past either, and saved and loaded again it is
// the same. The same bytes as a logger's text keep their bytes through a
// save and a load and always save as valid JSON.
//
// Input: the file's bytes (also taken as one logger text).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "record/snapshot.h"

using namespace kelvora;
using record::Json;

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_record: %s\n", what);
    std::abort();
}

// A snapshot of the layout's every kind: the one every input is compared with.
const Json& Good() {
    static const Json good = [] {
        std::string error;
        auto s = record::ParseSnapshot(R"({"format":1,"taken":"2026-12-13T08:30:00Z","program":"Kelvora 2.0.19",
            "logger":{"address":"192.168.1.200:1234","serial_number":"2406HV0000001234"},"complete":true,
            "groups":{
              "identity":{"ok":true,"fields":{"serial_number":{"value":"2406HV0000001234","unit":""},
                "firmware_version":{"value":"V1.00","unit":""},"protocol_version":{"value":0,"unit":""}}},
              "comm_timeout":{"ok":true,"fields":{"enabled":{"value":false,"unit":""},"seconds":{"value":60,"unit":"s"}}},
              "apn":{"ok":true,"fields":{"apn":{"value":{"text":"net\\xFF","bytes":"6e6574ff"},"unit":""},
                "user":{"value":"u","unit":""}}},
              "meter_wiring":{"ok":false,"error":"no valid answer to the meter wiring query"}}})",
                                       error);
        if (!s) Fail("the good snapshot does not load");
        return *s;
    }();
    return good;
}

void CheckSnapshot(const Json& s) {
    if (record::CheckSnapshot(s)) Fail("a loaded snapshot fails its check");
    for (const auto& [name, group] : s["groups"].items()) {
        const Json values = record::GroupValues(s, name);
        for (const auto& [field, value] : values.items()) {
            const std::string shown = record::ValueText(value);
            if (!record::IsUtf8(shown)) Fail("a value shows as text that is no UTF-8");
        }
        if (auto spec = record::GroupByName(name)) (void)record::CheckFields(*spec, values);
    }
    if (!record::Compare(s, s).empty()) Fail("a snapshot differs from itself");
    for (const auto& d : record::Compare(s, Good(), true))
        if (!record::IsUtf8(d.a) || !record::IsUtf8(d.b)) Fail("a compared value is no UTF-8");
    (void)record::Compare(Good(), s);

    // Saved (the text SaveSnapshot writes) and loaded again: the same.
    std::string error;
    const auto again = record::ParseSnapshot(s.dump(2) + "\n", error);
    if (!again) Fail(("a saved snapshot does not load: " + error).c_str());
    if (*again != s) Fail("a saved snapshot loads different");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool silenced = (fuzz::SilenceDiagnosticLog(), true);
    (void)silenced;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    if (const auto s = record::ParseSnapshot(bytes, error))
        CheckSnapshot(*s);
    else if (error.empty())
        Fail("a refusal without a reason");

    // The bytes as a logger text: saved as valid JSON, loaded to the same bytes.
    Json fields = Json::object();
    fields["t"] = record::TextValue(bytes);
    const std::string saved = fields.dump();  // throws (and so fails) on a text that is no UTF-8
    const Json loaded = Json::parse(saved);
    if (record::TextBytes(loaded["t"]) != bytes) Fail("a logger text does not read back to its bytes");
    if (record::ValueText(loaded["t"]) != record::ShownText(bytes)) Fail("a logger text shows otherwise");
    return 0;
}
