// Template 107: the 22 quantities, each row a label, the register address,
// the precision and the value read with its unit, in one table: two side by
// side do not fit the page area beside the logger panel, and all 22 rows fit
// only with the three buttons on the row of the column headings.
#include "pages/plant/TarnMeterConfig.h"

namespace kelvora {

PageLayout TarnMeterConfig::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 352;
    l.heightDlu = 261;
    LayoutGroup& table = l.Group(GroupBox(0));
    table.Row({Button(kReadRegisters, "读取寄存器地址").Key("IDC_BUTTON_REGISTERCONFIG_READ"),
               Label(kAddressHeading, "Address").Key("IDC_STATIC_METER_ADDRESS_HEADING").Centered(),
               Label(kPrecisionHeading, "Precision").Key("IDC_STATIC_METER_PRECISION_HEADING").Centered(),
               Label(kValueHeading, "Value").Key("IDC_STATIC_METER_VALUE_HEADING").Centered(), Label(0, ""),
               Button(kSet, "设置").Key("IDC_BUTTON_METERCONFIG_SET"),
               Button(kReadValues, "读取").Key("IDC_BUTTON_METERCONFIG_READ")});
    for (const Quantity& q : Quantities()) {
        table.Row({Label(q.label, q.caption).AlignRight().Key(q.key), Edit(q.address).AlignRight().MinWidth(40),
                   EditableCombo(q.precision).MinWidth(56), Edit(q.value).ReadOnly().AlignRight().MinWidth(56),
                   Label(q.unit, q.unitCaption)});
    }
    return l;
}

}  // namespace kelvora
