/*
 * Builds control descriptions and collects them into page layouts. The shorthand functions fill a
 * ControlSpec's id and kind, plus a caption, image or combo entries where they take one. A
 * PageLayout keeps controls in one of two forms: a flat list for absolute layouts, or columns of
 * groups of rows of controls for flow layouts, with a button row below either. AllControls
 * flattens every form into one list in template order, and Find searches that list. The references
 * returned by Column, Group and Add point into vectors, so they stay valid only until the next
 * addition to the same vector.
 */
#include "pages/contract/PageLayout.h"

#include <utility>

namespace kelvora {

namespace {
// Every field not set here keeps its ControlSpec default: no placement, image 0, no entries and
// all flags false.
ControlSpec Make(ControlId id, ControlKind kind, std::string caption = {}) {
    ControlSpec c;
    c.id = id;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
}
}  // namespace

ControlSpec Label(ControlId id, std::string caption) { return Make(id, ControlKind::Label, std::move(caption)); }
ControlSpec ProgressBar(ControlId id) { return Make(id, ControlKind::Progress); }
ControlSpec TitleLabel(ControlId id, std::string caption) { return Make(id, ControlKind::Title, std::move(caption)); }
ControlSpec Edit(ControlId id) { return Make(id, ControlKind::Edit); }
ControlSpec MultiLineEdit(ControlId id) { return Make(id, ControlKind::MultiLineEdit); }
ControlSpec Button(ControlId id, std::string caption) { return Make(id, ControlKind::Button, std::move(caption)); }
// The image is a resource number; the header's default of 0 gives a button with no image.
ControlSpec ImageButton(ControlId id, int image) {
    auto c = Make(id, ControlKind::ImageButton);
    c.image = image;
    return c;
}
ControlSpec Check(ControlId id, std::string caption) { return Make(id, ControlKind::Check, std::move(caption)); }
ControlSpec ThreeStateCheck(ControlId id, std::string caption) {
    return Make(id, ControlKind::ThreeState, std::move(caption));
}
ControlSpec Radio(ControlId id, std::string caption) { return Make(id, ControlKind::Radio, std::move(caption)); }
ControlSpec Combo(ControlId id, std::vector<std::string> entries) {
    auto c = Make(id, ControlKind::Combo);
    c.entries = std::move(entries);
    return c;
}
ControlSpec EditableCombo(ControlId id, std::vector<std::string> entries) {
    auto c = Make(id, ControlKind::EditableCombo);
    c.entries = std::move(entries);
    return c;
}
ControlSpec IpAddress(ControlId id) { return Make(id, ControlKind::IpAddress); }
ControlSpec DateTimePicker(ControlId id) { return Make(id, ControlKind::DateTime); }
ControlSpec ListControl(ControlId id) { return Make(id, ControlKind::List); }
ControlSpec GroupBox(ControlId id, std::string caption) { return Make(id, ControlKind::GroupBox, std::move(caption)); }
ControlSpec Picture(ControlId id, int image) {
    auto c = Make(id, ControlKind::Picture);
    c.image = image;
    return c;
}
ControlSpec AnimatedPicture(ControlId id) { return Make(id, ControlKind::AnimatedPicture); }
ControlSpec TabControl(ControlId id) { return Make(id, ControlKind::Tab); }

// The new column becomes the target of every later Group call until another Column is opened.
LayoutColumn& PageLayout::Column() {
    columns.emplace_back();
    return columns.back();
}

// A layout with a single column need not call Column: the first Group opens one. Later groups go
// into whichever column is last.
LayoutGroup& PageLayout::Group(ControlSpec frame, std::optional<ControlSpec> title) {
    if (columns.empty()) columns.emplace_back();
    auto& groups = columns.back().groups;
    groups.push_back(LayoutGroup{std::move(frame), std::move(title), {}});
    return groups.back();
}

ControlSpec& PageLayout::Add(ControlSpec control) {
    controls.push_back(std::move(control));
    return controls.back();
}

// The order is the absolute controls, then for each column and group the frame, the title if any
// and each row's controls, then the button row. For example, one group with a title and a row of
// two edits, plus an OK button, gives frame, title, edit, edit, OK. The pointers point into this
// layout and dangle once it is destroyed or changed.
std::vector<const ControlSpec*> PageLayout::AllControls() const {
    std::vector<const ControlSpec*> all;
    for (const auto& c : controls) all.push_back(&c);
    for (const auto& column : columns) {
        for (const auto& group : column.groups) {
            all.push_back(&group.frame);
            if (group.title) all.push_back(&*group.title);
            for (const auto& row : group.rows)
                for (const auto& c : row.controls) all.push_back(&c);
        }
    }
    for (const auto& c : buttonRow) all.push_back(&c);
    return all;
}

const ControlSpec* PageLayout::Find(ControlId id) const {
    // Id 0 marks decoration that many controls may share, so it never matches. For other ids, when
    // an id repeats, the first control in AllControls order wins.
    if (id == 0) return nullptr;
    for (const ControlSpec* c : AllControls())
        if (c->id == id) return c;
    return nullptr;
}

}  // namespace kelvora
