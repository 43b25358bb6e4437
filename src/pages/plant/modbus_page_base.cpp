/*
 * Shared helpers for the Modbus pages: texts come from the page's key lookup, messages go to an Ok
 * box under the application title, and ReadTypedWhole joins modbus_values parsing with a range
 * check and a refusal naming the field.
 */
#include "pages/plant/modbus_page_base.h"

#include "pages/plant/modbus_values.h"

namespace kelvora {

void ModbusPageBase::RelabelControls(std::span<const Relabel> table) {
    for (const Relabel& r : table) View().SetText(r.id, Text(r.key));
}

void ModbusPageBase::ShowMessageByKey(const std::string& key) { ShowMessageText(Text(key)); }

void ModbusPageBase::ShowMessageText(const std::string& text) {
    View().MessageBox(text, kApplicationTitle, MessageButtons::Ok);
}

// Only result 0 is success; every other code logs the failure pair and returns false.
bool ModbusPageBase::LogOutcome(int result, const EventPair& success, const EventPair& failure) {
    LogEventPair(result == 0 ? success : failure);
    return result == 0;
}

std::optional<int64_t> ModbusPageBase::ReadTypedWhole(const std::string& text, const NumberField& field) {
    const std::optional<long> value = modbus_values::WholeNumber(text);
    // The bounds are compared as doubles and are inclusive: with 0 to 65535, the text 65535 passes
    // and 65536 is refused.
    if (value && static_cast<double>(*value) >= field.min && static_cast<double>(*value) <= field.max) return *value;
    // "%s" stands for the field; replaced as text, never given to printf.
    std::string message = Text("MSG_NUMBER_REFUSED");
    const std::string name = Text(field.labelKey);
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, name);
    else
        message = name + ": " + message;
    ShowMessageText(message);
    return std::nullopt;
}

}  // namespace kelvora
