#include "pages/plant/CEnvironment_layout.h"

namespace kelvora::environment_layout {

namespace {

LayoutRow Headings(std::span<const Caption> headings) {
    LayoutRow row;
    row.controls.push_back(Label(0, ""));
    for (const Caption& h : headings) row.controls.push_back(Label(h.id, h.text).Centered());
    return row;
}

void SensorRows(LayoutGroup& g, const EnvironmentTemplate& t, int first, int last) {
    for (int k = first; k <= last; ++k) {
        const EnvironmentRow& r = t.rows[k];
        std::vector<ControlSpec> row{Label(r.label, r.caption).AlignRight(), Check(r.enable, "")};
        if (r.rtu) row.push_back(Edit(r.rtu).AlignRight().MinWidth(28));
        row.push_back(Edit(r.address).AlignRight().MinWidth(36));
        row.push_back(Combo(r.resolution).MinWidth(40));
        row.push_back(Label(r.unit, r.unitCaption));
        g.Row(std::move(row));
    }
}

}  // namespace

PageLayout Build(const EnvironmentTemplate& t, const Extras& x) {
    PageLayout l;
    l.templateId = t.templateId;
    l.widthDlu = x.widthDlu;
    l.heightDlu = x.heightDlu;

    l.Column();
    LayoutGroup& config = l.Group(GroupBox(0), TitleLabel(x.configTitle.id, x.configTitle.text));
    config.Row({Label(x.modeLabel.id, x.modeLabel.text).AlignRight(), Combo(t.modeCombo).MinWidth(90)});
    config.Row(
        {Label(x.countLabel.id, x.countLabel.text).AlignRight(), Edit(t.registerCount).AlignRight().MinWidth(36)});
    config.Row(
        {Label(x.functionLabel.id, x.functionLabel.text).AlignRight(), Edit(t.readFunction).AlignRight().MinWidth(36)});
    if (t.commonRtu)
        config.Row({Label(x.commonRtuLabel.id, x.commonRtuLabel.text).AlignRight(),
                    Edit(t.commonRtu).AlignRight().MinWidth(36)});
    config.rows.push_back(Headings(x.firstHeadings));
    SensorRows(config, t, 0, 2);
    config.rows.push_back(Headings(x.secondHeadings));
    SensorRows(config, t, 3, 5);
    for (const Caption& note : x.notes) config.Row({Label(note.id, note.text)});
    config.Row({Button(t.set, "设置"), Button(t.cancel, "取消")});

    l.Column();
    LayoutGroup& values = l.Group(GroupBox(0), TitleLabel(x.valuesTitle.id, x.valuesTitle.text));
    for (const EnvironmentRow& r : t.rows)
        values.Row({Label(r.valueLabel, r.caption).AlignRight(), Edit(r.value).ReadOnly().AlignRight().MinWidth(44),
                    Label(r.valueUnit, r.unitCaption)});
    values.Row({Button(t.read, "读取")});
    return l;
}

}  // namespace kelvora::environment_layout
