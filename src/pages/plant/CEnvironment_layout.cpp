/*
 * Turns an environment template's control ids and a page's captions and sizes into one PageLayout
 * of three groups stacked in a column. The groups are the settings, the sensor table, and the live
 * readings with Read. The sensor table is split into rows 0 to 2 and 3 to 5, each half under its
 * own headings, followed by the notes and Set/Cancel. Build is the only entry point; Headings and
 * SensorRows are its helpers.
 */
#include "pages/plant/CEnvironment_layout.h"

namespace kelvora::environment_layout {

namespace {

// A blank first label fills the caption column, so the headings line up over the columns that
// follow it.
LayoutRow Headings(std::span<const Caption> headings) {
    LayoutRow row;
    row.controls.push_back(Label(0, ""));
    for (const Caption& h : headings) row.controls.push_back(Label(h.id, h.text).Centered().Key(h.key));
    return row;
}

// first and last are inclusive: 0, 2 lays out rows 0, 1 and 2.
void SensorRows(LayoutGroup& g, const EnvironmentTemplate& t, int first, int last) {
    for (int k = first; k <= last; ++k) {
        const EnvironmentRow& r = t.rows[k];
        std::vector<ControlSpec> row{Label(r.label, r.caption).AlignRight().Key(r.key), Check(r.enable, "")};
        // A zero RTU id drops this edit. On a one-address template each row is then label, check
        // box, address edit, resolution combo and unit.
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

    // One column beside the logger panel: the settings under their title,
    // the sensor table with its notes and buttons, then the live values,
    // two sensors a row.
    LayoutGroup& settings =
        l.Group(GroupBox(0), TitleLabel(x.configTitle.id, x.configTitle.text).Key(x.configTitle.key));
    std::vector<ControlSpec> first{Label(x.modeLabel.id, x.modeLabel.text).AlignRight().Key(x.modeLabel.key),
                                   Combo(t.modeCombo).MinWidth(110)};
    // Only a template with one address for all sensors has a common RTU edit; its label and edit
    // then follow the mode combo on the first row.
    if (t.commonRtu) {
        first.push_back(Label(x.commonRtuLabel.id, x.commonRtuLabel.text).AlignRight().Key(x.commonRtuLabel.key));
        first.push_back(Edit(t.commonRtu).AlignRight().MinWidth(36));
    }
    settings.Row(std::move(first));
    settings.Row({Label(x.countLabel.id, x.countLabel.text).AlignRight().Key(x.countLabel.key),
                  Edit(t.registerCount).AlignRight().MinWidth(36),
                  Label(x.functionLabel.id, x.functionLabel.text).AlignRight().Key(x.functionLabel.key),
                  Edit(t.readFunction).AlignRight().MinWidth(36)});

    LayoutGroup& sensors = l.Group(GroupBox(0));
    sensors.rows.push_back(Headings(x.firstHeadings));
    SensorRows(sensors, t, 0, 2);
    sensors.rows.push_back(Headings(x.secondHeadings));
    SensorRows(sensors, t, 3, 5);
    for (const Caption& note : x.notes) sensors.Row({Label(note.id, note.text).Key(note.key)});
    sensors.Row(
        {Label(0, ""), Button(t.set, "设置").Key("IDC_BUTTON_SET"), Button(t.cancel, "取消").Key("IDC_BUTTON_CANCEL")});

    LayoutGroup& values = l.Group(GroupBox(0), TitleLabel(x.valuesTitle.id, x.valuesTitle.text).Key(x.valuesTitle.key));
    // Two sensors share each row, six controls per row: k = 0 takes rows 0 and 1, k = 2 rows 2 and
    // 3. The loop reads rows[k + 1], so the step of two needs an even sensor count.
    for (int k = 0; k < environment::kSensors; k += 2) {
        std::vector<ControlSpec> row;
        for (const EnvironmentRow* r : {&t.rows[k], &t.rows[k + 1]}) {
            row.push_back(Label(r->valueLabel, r->caption).AlignRight().Key(r->key));
            // The live value is read-only; its label and unit reuse the captions of the sensor's
            // settings row under their own ids.
            row.push_back(Edit(r->value).ReadOnly().AlignRight().MinWidth(44));
            row.push_back(Label(r->valueUnit, r->unitCaption));
        }
        values.Row(std::move(row));
    }
    values.Row({Label(0, ""), Button(t.read, "读取").Key("IDC_BUTTON_READ_REALTIME_DATA")});
    return l;
}

}  // namespace kelvora::environment_layout
