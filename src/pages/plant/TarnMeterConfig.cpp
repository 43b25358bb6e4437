#include "pages/plant/TarnMeterConfig.h"

#include <optional>

#include "link/TarnDataLog.h"
#include "record/page_events.h"

namespace kelvora {

using meter::kQuantities;

namespace {

constexpr TarnMeterConfig::Quantity kQuantityTable[kQuantities] = {
    {"IDC_STATIC_A_V", 1485, 1205, 1516, 1465, 1522, "A相电压:", "V"},
    {"IDC_STATIC_B_V", 1486, 1450, 1517, 1458, 1523, "B相电压:", "V"},
    {"IDC_STATIC_C_V", 1487, 1451, 1518, 1466, 1524, "C相电压:", "V"},
    {"IDC_STATIC_A_CURRENT", 1488, 1452, 1519, 1459, 1525, "A相电流:", "A"},
    {"IDC_STATIC_B_CURRENT", 1489, 1453, 1520, 1460, 1526, "B相电流:", "A"},
    {"IDC_STATIC_C_CURRENT", 1490, 1454, 1521, 1461, 1527, "C相电流:", "A"},
    {"IDC_STATIC_A_ACTIVE_P", 1491, 1455, 1189, 1462, 1528, "A相有功功率:", "W"},
    {"IDC_STATIC_B_ACTIVE_P", 1492, 1456, 1190, 1463, 1529, "B相有功功率:", "W"},
    {"IDC_STATIC_C_ACTIVE_P", 1493, 1457, 1191, 1464, 1530, "C相有功功率:", "W"},
    {"IDC_STATIC_TOTAL_ACTIVE", 1494, 1206, 1192, 1475, 1531, "总有功功率:", "W"},
    {"IDC_STATIC_A_APPARENT_POWER", 1495, 1467, 1193, 1476, 1532, "A相视在功率:", "VA"},
    {"IDC_STATIC_B_APPARENT_POWER", 1496, 1468, 1194, 1477, 1537, "B相视在功率:", "VA"},
    {"IDC_STATIC_C_APPARENT_POWER", 1497, 1469, 1195, 1478, 1538, "C相视在功率:", "VA"},
    {"IDC_STATIC_TOTAL_APPA_POWER", 1498, 1470, 1196, 1479, 1539, "总视在功率:", "VA"},
    {"IDC_STATIC_A_REAC_POWER", 1499, 1471, 1197, 1480, 1533, "A相无功功率:", "VAR"},
    {"IDC_STATIC_B_REAC_POWER", 1500, 1484, 1198, 1481, 1534, "B相无功功率:", "VAR"},
    {"IDC_STATIC_C_REAC_POWER", 1501, 1473, 1199, 1482, 1535, "C相无功功率:", "VAR"},
    {"IDC_STATIC_TOTAL_REAC_POWER", 1502, 1474, 1200, 1483, 1536, "总无功功率:", "VAR"},
    {"IDC_STATIC_A_POWER_FACTOR", 1505, 1472, 1201, 1512, 0, "A相功率因数:", ""},
    {"IDC_STATIC_B_POWER_FACTOR", 1506, 1509, 1202, 1513, 0, "B相功率因数:", ""},
    {"IDC_STATIC_C_POWER_FACTOR", 1507, 1510, 1203, 1514, 0, "C相功率因数:", ""},
    {"IDC_STATIC_TOTAL_POWER_FACTOR", 1508, 1511, 1204, 1515, 0, "总功率因数:", ""},
};

constexpr const char* kItems[TarnMeterConfig::kPrecisionItems] = {"1.000",  "0.001",   "0.010",   "0.100",
                                                                  "10.000", "100.000", "1000.000"};
constexpr float kFactors[TarnMeterConfig::kPrecisionItems] = {1.0f, 0.001f, 0.01f, 0.1f, 10.0f, 100.0f, 1000.0f};

// The index of the item whose text is exactly `text`; nothing for any other text.
std::optional<int> ItemOf(const std::string& text) {
    for (int k = 0; k < TarnMeterConfig::kPrecisionItems; ++k)
        if (text == kItems[k]) return k;
    return std::nullopt;
}

}  // namespace

std::span<const TarnMeterConfig::Quantity, kQuantities> TarnMeterConfig::Quantities() { return kQuantityTable; }
std::span<const char* const, TarnMeterConfig::kPrecisionItems> TarnMeterConfig::PrecisionItems() { return kItems; }
std::span<const float, TarnMeterConfig::kPrecisionItems> TarnMeterConfig::PrecisionFactors() { return kFactors; }

TarnMeterConfig::TarnMeterConfig(PageContext& context) : Page(context, kTemplateId) {
    for (int i = 0; i < kQuantities; ++i) {
        BindText(kQuantityTable[i].address, &addressTexts_[i]);
        BindText(kQuantityTable[i].precision, &precisionTexts_[i]);
        BindText(kQuantityTable[i].value, &valueTexts_[i]);
    }
    OnClick(kSet, [this] { OnSet(); });
    OnClick(kReadRegisters, [this] { OnReadRegisters(); });
    OnClick(kReadValues, [this] { OnReadValues(); });
}

void TarnMeterConfig::OnInitDialog() {
    ApplyLanguage();
    // Nothing is chosen until the user or a read of the table chooses it.
    for (const Quantity& q : kQuantityTable) FillPrecisionCombo(q.precision, std::nullopt);
    UpdateData(false);
}

void TarnMeterConfig::FillPrecisionCombo(ControlId combo, const std::optional<std::string>& unlisted) {
    View().ResetCombo(combo);
    for (const char* item : kItems) View().AddComboEntry(combo, item);
    if (unlisted) View().AddComboEntry(combo, *unlisted);
}

// The quantities' labels carry their keys in the layout, as do the buttons
// and the headings.
void TarnMeterConfig::ApplyLanguage() { RelabelControls(); }

// A restored meter table is read again, as the page's own button reads it.
void TarnMeterConfig::OnGroupsRestored(const std::vector<std::string>& groups) {
    if (Restored(groups, "meter")) OnReadRegisters();
}

void TarnMeterConfig::OnSet() {
    UpdateData(true);
    // Every address first: a refused one leaves the precision block as it was.
    meter::Addresses addresses{};
    for (int i = 0; i < kQuantities; ++i) {
        const auto address = ReadTypedWhole(addressTexts_[i], NumberField{kQuantityTable[i].key, 0, 65535});
        if (!address) return;
        addresses[i] = static_cast<uint16_t>(*address);
    }
    // Only a chosen item counts; a typed text or no choice keeps the slot,
    // which a read or an earlier choice must have filled: a precision nobody
    // chose or read is never sent.
    MeterPrecisions next = Session().Store<MeterPrecisions>().Get();
    std::string missing;
    for (int i = 0; i < kQuantities; ++i) {
        const int k = View().ComboSelection(kQuantityTable[i].precision);
        if (k >= 0 && k < kPrecisionItems) {
            PutPrecision(next.block, i, kFactors[k]);
            next.known[i] = true;
        } else if (k == kPrecisionItems && unlistedFactors_[i]) {
            PutPrecision(next.block, i, *unlistedFactors_[i]);
            next.known[i] = true;
        } else if (!next.known[i]) {
            missing += (missing.empty() ? "" : ", ") + FieldNameOf(kQuantityTable[i].key);
        }
    }
    if (!missing.empty()) return ShowMessageNaming("MSG_METER_PRECISION_NONE", missing);
    Session().Store<MeterPrecisions>().Set(next);
    LogOutcome(SetMeterConfig(Session(), addresses, next.block), page_events::kSetMeter.success,
               page_events::kSetMeter.failure);
}

void TarnMeterConfig::OnReadRegisters() {
    if (GetMeterRegisters(Session()) != 0) {
        return LogEventPair("Read Meter Register Address unsuccessfully!", "Read 电表寄存器地址失败!");
    }
    // What the user typed elsewhere on the page stays.
    UpdateData(true);
    const MeterData data = Session().Store<MeterData>().Get();
    addressTexts_ = data.addressTexts;
    precisionTexts_ = data.precisionTexts;
    // The block starts from what the logger holds, so that a Set right
    // after the read sends its precisions back unchanged.
    Session().Store<MeterPrecisions>().Update([&](MeterPrecisions& p) {
        for (int i = 0; i < kQuantities; ++i) {
            PutPrecision(p.block, i, PrecisionFactor(data.precisionThousandths[i]));
            p.known[i] = true;
        }
    });
    for (int i = 0; i < kQuantities; ++i) {
        const ControlId combo = kQuantityTable[i].precision;
        const std::optional<int> item = ItemOf(precisionTexts_[i]);
        // A factor that is no item is kept as read: it shows as an item of
        // its own, chosen.
        if (item) {
            unlistedFactors_[i].reset();
            FillPrecisionCombo(combo, std::nullopt);
        } else {
            unlistedFactors_[i] = PrecisionFactor(data.precisionThousandths[i]);
            FillPrecisionCombo(combo, precisionTexts_[i]);
        }
    }
    UpdateData(false);
    for (int i = 0; i < kQuantities; ++i) {
        const std::optional<int> item = ItemOf(precisionTexts_[i]);
        View().SetComboSelection(kQuantityTable[i].precision, item.value_or(kPrecisionItems));
    }
    LogEventPair("Read Meter Register Address Successfully!", "Read 电表寄存器地址成功!");
}

void TarnMeterConfig::OnReadValues() {
    const int result = GetMeterConfig(Session());
    if (result == 0) {
        UpdateData(true);
        valueTexts_ = Session().Store<MeterData>().Get().valueTexts;
        UpdateData(false);
    }
    LogOutcome(result, {"Read Meter Config Successfully!", "Read 电表配置成功!"},
               {"Read Meter Config unsuccessfully!", "Read 电表配置失败!"});
}

}  // namespace kelvora
