#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pages/contract/Page.h"
#include "pages/plant/modbus_values.h"

namespace kelvora {

// One row of a relabel table: the control gets the text of the key.
struct Relabel {
    const char* key;
    ControlId id;
};

// An event pair: the English and the Chinese text of one outcome.
struct EventPair {
    const char* english;
    const char* chinese;
};

// A number field the user types into: its range and the key of the label
// that names it when a typed text is refused.
struct NumberField {
    const char* labelKey;
    double min, max;
};

// The helpers the Modbus pages share: relabelling, message boxes, typed
// numbers and event pairs.
class ModbusPageBase : public Page {
public:
    using Page::Page;

protected:
    void RelabelControls(std::span<const Relabel> table);
    void ShowMessageByKey(const std::string& key);
    void ShowMessageText(const std::string& text);
    void LogEventPair(const EventPair& pair) { Page::LogEventPair(pair.english, pair.chinese); }
    using Page::LogEventPair;
    // The success pair for result 0, the failure pair otherwise; true on success.
    bool LogOutcome(int result, const EventPair& success, const EventPair& failure);
    bool Checked(ControlId id) const { return View().GetCheck(id) == kChecked; }
    void SetChecked(ControlId id, bool on) { View().SetCheck(id, on ? kChecked : kUnchecked); }
    // The whole number typed, or nothing after a message box naming the field.
    std::optional<int64_t> ReadTypedWhole(const std::string& text, const NumberField& field);
};

}  // namespace kelvora
