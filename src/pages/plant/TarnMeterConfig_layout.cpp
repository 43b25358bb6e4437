// Template 107: the 22 quantities in two columns (phase values, then the
// powers and factors), each row a label, the register address, the
// precision and the value read; the three buttons below.
#include "pages/plant/TarnMeterConfig.h"

namespace kelvora {

namespace {

LayoutGroup& Column(PageLayout& l, int first, int last) {
    l.Column();
    LayoutGroup& g = l.Group(GroupBox(0));
    g.Row({Label(0, ""), Label(0, "Address").Centered(), Label(0, "Precision").Centered(), Label(0, "Value").Centered(),
           Label(0, "")});
    const auto quantities = TarnMeterConfig::Quantities();
    for (int i = first; i <= last; ++i) {
        const TarnMeterConfig::Quantity& q = quantities[i];
        g.Row({Label(q.label, q.caption).AlignRight(), Edit(q.address).AlignRight().MinWidth(32),
               EditableCombo(q.precision).MinWidth(44), Edit(q.value).ReadOnly().AlignRight().MinWidth(44),
               Label(q.unit, q.unitCaption)});
    }
    return g;
}

}  // namespace

PageLayout TarnMeterConfig::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 352;
    l.heightDlu = 261;
    Column(l, 0, 10);
    Column(l, 11, 21);
    l.buttonRow = {Button(kReadRegisters, "读取寄存器地址"), Button(kSet, "设置"), Button(kReadValues, "读取")};
    return l;
}

}  // namespace kelvora
