#include "pages/plant/CModbusRWPart.h"

#include <algorithm>

#include "link/TarnDataLog.h"
#include "link/requests_modbus.h"
#include "record/modbus_values.h"

namespace kelvora {

namespace {
// The pages' own messages.
constexpr const char* kBadAddress = "MSG_MODBUS_ADDRESS_WRONG";
constexpr const char* kReadFirst = "MSG_MODBUS_READ_FIRST";
}  // namespace

CModbusRWPart::CModbusRWPart(PageContext& context, const modbus_maps::RegisterPageMap& map)
    : Page(context, map.templateId), map_(map), registerTexts_(map.fields.size()) {
    BindText(map_.addressEdit, &addressText_);
    for (size_t i = 0; i < map_.fields.size(); ++i) BindText(map_.fields[i].edit, &registerTexts_[i]);
    OnClick(map_.readButton, [this] { OnRead(); });
    OnClick(map_.setButton, [this] { OnSet(); });
}

void CModbusRWPart::OnInitDialog() {
    readDone_ = false;
    ApplyLanguage();
}

void CModbusRWPart::ApplyLanguage() {
    View().SetText(map_.addressLabel, Text(map_.addressKey));
    View().SetText(map_.readButton, Text(map_.readKey));
    View().SetText(map_.setButton, Text(map_.setKey));
    for (const auto& g : map_.groups) View().SetText(g.id, Text(g.key));
    for (const auto& f : map_.fields) View().SetText(f.label, Text(f.key));
}

std::vector<std::string> CModbusRWPart::DecodedBlock() const {
    const ModbusData d = Session().Store<ModbusData>().Get();
    switch (map_.count) {
        case 31:
            return {d.table31.begin(), d.table31.end()};
        case 11:
            return {d.table11.begin(), d.table11.end()};
        case 12:
            return {d.table12.begin(), d.table12.end()};
        default:
            return {d.single};
    }
}

void CModbusRWPart::OnRead() {
    UpdateData(true);
    const std::optional<uint8_t> slave = modbus_values::SlaveAddress(addressText_);
    if (!slave) return ShowMessageByKey(kBadAddress);
    int result = ReadModbusRegisters(Session(), *slave, map_.start, map_.count);
    // An answer of another length leaves the table of some earlier read in
    // place: those are not this block's registers.
    if (result == 0 && Session().Store<ModbusData>().Get().lastCount != map_.count) result = -1;
    if (result != 0) return LogEventPair(map_.readFailure);
    // In place: the bindings point at these texts.
    const std::vector<std::string> block = DecodedBlock();
    std::copy(block.begin(), block.end(), registerTexts_.begin());
    UpdateData(false);
    LogEventPair(map_.readSuccess);
    readDone_ = true;
}

void CModbusRWPart::OnSet() {
    if (!readDone_) return ShowMessageByKey(kReadFirst);
    UpdateData(true);
    std::vector<uint16_t> values;
    for (size_t i = 0; i < map_.fields.size(); ++i) {
        const NumberField field{map_.fields[i].key, modbus_values::kMinRegisterValue, modbus_values::kMaxRegisterValue};
        const std::optional<int64_t> v = ReadTypedWhole(registerTexts_[i], field);
        if (!v) return;
        values.push_back(static_cast<uint16_t>(*v));  // a negative value as its two's complement
    }
    LogOutcome(WriteModbusRegisters(Session(), map_.start, values), map_.setSuccess, map_.setFailure);
}

// Label and edit per register, framed as the template groups them; the
// address and the two buttons below.
PageLayout CModbusRWPart::Layout() const {
    static constexpr struct { int width, height; } kSizes[] = {{396, 300}, {390, 311}, {387, 311}, {390, 308}};
    PageLayout l;
    l.templateId = map_.templateId;
    const auto& size = kSizes[map_.templateId - 256];
    l.widthDlu = size.width;
    l.heightDlu = size.height;

    auto row = [](const modbus_maps::RegisterField& f) {
        return std::vector<ControlSpec>{Label(f.label, f.caption).MinWidth(115),
                                        Edit(f.edit).AlignRight().MinWidth(36)};
    };
    const std::vector<ControlSpec> addressRow = {
        Label(map_.addressLabel, "Modbus地址").AlignRight(), Edit(map_.addressEdit).AlignRight().MinWidth(30),
        Button(map_.readButton, "读取").Default(), Button(map_.setButton, "设置")};
    if (map_.groups.empty()) {
        l.Column();
        LayoutGroup& g = l.Group(GroupBox(0));
        for (const auto& f : map_.fields) g.Row(row(f));
        l.buttonRow = addressRow;
        return l;
    }
    // Two groups per column. The fields before the first group stand alone
    // at the top of the second column, the address and the buttons close it
    // (bottom right, as on the template): both columns then fit the tab.
    const size_t leading = map_.groups.front().firstField;
    const size_t half = map_.groups.size() / 2;
    auto addGroup = [&](size_t g) {
        const size_t end = g + 1 < map_.groups.size() ? map_.groups[g + 1].firstField : map_.fields.size();
        LayoutGroup& group = l.Group(GroupBox(map_.groups[g].id, map_.groups[g].caption));
        for (size_t i = map_.groups[g].firstField; i < end; ++i) group.Row(row(map_.fields[i]));
    };
    l.Column();
    for (size_t g = 0; g < half; ++g) addGroup(g);
    l.Column();
    if (leading > 0) {
        LayoutGroup& alone = l.Group(GroupBox(0));
        for (size_t i = 0; i < leading; ++i) alone.Row(row(map_.fields[i]));
    }
    for (size_t g = half; g < map_.groups.size(); ++g) addGroup(g);
    l.Group(GroupBox(0)).Row(addressRow);
    return l;
}

}  // namespace kelvora
