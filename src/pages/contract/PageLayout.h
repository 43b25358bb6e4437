#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/contract/PageView.h"

namespace kelvora {

// The controls of a page or dialog, described without Qt: the equivalent of
// a dialog template. ui/ builds the widgets from it; the test fake knows the
// same ids, so a presenter that addresses a control its page lacks is caught
// without a display.

enum class ControlKind {
    Label,  // static text
    Title,  // section title: white text on a title bar
    Edit,   // single-line edit box
    MultiLineEdit,
    Button,
    ImageButton,  // button that shows an image instead of its caption
    Check,        // auto check box
    ThreeState,   // auto three-state check box
    Radio,
    Combo,  // drop-down list
    EditableCombo,
    IpAddress,
    DateTime,
    List,  // report-view list
    GroupBox,
    Picture,          // static image
    AnimatedPicture,  // picture area that plays an animated GIF
    Tab,
    Progress,  // progress bar
};

// Position and size in dialog units.
struct DluRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct ControlSpec {
    ControlId id = 0;  // 0: decoration nobody addresses
    ControlKind kind = ControlKind::Label;
    std::string caption;               // the template's caption
    std::string languageKey;           // the language file's text for it; empty: not relabelled
    std::optional<DluRect> at;         // absolute placement; flow layouts leave it empty
    int image = 0;                     // resource number of a Picture or ImageButton
    std::vector<std::string> entries;  // initial combo entries
    bool hidden = false;
    bool disabled = false;
    bool readOnly = false;
    bool masked = false;  // an edit box holding a secret (SetMasked)
    bool defaultButton = false;
    bool groupStart = false;  // first radio button of a group
    bool alignRight = false;  // numbers in edits and labels before their boxes
    bool centered = false;    // a label's text centred in its box
    bool digitsOnly = false;  // an edit that takes the digits 0-9 and nothing else
    int minWidthDlu = 0;      // flow layouts: at least this wide
    // Own font and colour of a static text; 0 / empty keeps the dialog's.
    struct Font {
        std::string face;
        int heightPx = 0;
        int widthPx = 0;
        int weight = 0;  // 100..900
    } font;
    uint32_t textColor = 0;    // 0xRRGGBB + 0x1000000 when set
    bool transparent = false;  // drawn without a background of its own

    // Relabelled with the text of `key` (Page::RelabelControls).
    ControlSpec& Key(std::string key) {
        languageKey = std::move(key);
        return *this;
    }
    ControlSpec& At(int x, int y, int width, int height) {
        at = DluRect{x, y, width, height};
        return *this;
    }
    ControlSpec& Hidden() {
        hidden = true;
        return *this;
    }
    ControlSpec& Disabled() {
        disabled = true;
        return *this;
    }
    ControlSpec& ReadOnly() {
        readOnly = true;
        return *this;
    }
    ControlSpec& Masked() {
        masked = true;
        return *this;
    }
    ControlSpec& Default() {
        defaultButton = true;
        return *this;
    }
    ControlSpec& GroupStart() {
        groupStart = true;
        return *this;
    }
    ControlSpec& AlignRight() {
        alignRight = true;
        return *this;
    }
    ControlSpec& Centered() {
        centered = true;
        return *this;
    }
    ControlSpec& Digits() {
        digitsOnly = true;
        return *this;
    }
    ControlSpec& MinWidth(int dlu) {
        minWidthDlu = dlu;
        return *this;
    }
    ControlSpec& WithFont(std::string face, int heightPx, int widthPx, int weight) {
        font = Font{std::move(face), heightPx, widthPx, weight};
        return *this;
    }
    ControlSpec& Color(int r, int g, int b) {
        textColor =
            0x1000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
        return *this;
    }
    ControlSpec& Transparent() {
        transparent = true;
        return *this;
    }
    ControlSpec& Entries(std::vector<std::string> e) {
        entries = std::move(e);
        return *this;
    }
};

// Shorthands for a layout function.
ControlSpec Label(ControlId id, std::string caption);
ControlSpec ProgressBar(ControlId id);
ControlSpec TitleLabel(ControlId id, std::string caption);
ControlSpec Edit(ControlId id);
ControlSpec MultiLineEdit(ControlId id);
ControlSpec Button(ControlId id, std::string caption);
ControlSpec ImageButton(ControlId id, int image = 0);
ControlSpec Check(ControlId id, std::string caption);
ControlSpec ThreeStateCheck(ControlId id, std::string caption);
ControlSpec Radio(ControlId id, std::string caption);
ControlSpec Combo(ControlId id, std::vector<std::string> entries = {});
ControlSpec EditableCombo(ControlId id, std::vector<std::string> entries = {});
ControlSpec IpAddress(ControlId id);
ControlSpec DateTimePicker(ControlId id);
ControlSpec ListControl(ControlId id);
ControlSpec GroupBox(ControlId id, std::string caption = {});
ControlSpec Picture(ControlId id, int image);
ControlSpec AnimatedPicture(ControlId id);
ControlSpec TabControl(ControlId id);

// Flow layouts: columns of groups, groups of rows, rows of controls, left to
// right. ui/ sizes them with Qt layouts, keeping the groups and their order.
struct LayoutRow {
    std::vector<ControlSpec> controls;
};

struct LayoutGroup {
    ControlSpec frame;                 // GroupBox; id 0 when nobody addresses it
    std::optional<ControlSpec> title;  // Title drawn on the frame's title bar
    std::vector<LayoutRow> rows;

    LayoutGroup& Row(std::vector<ControlSpec> controls) {
        rows.push_back(LayoutRow{std::move(controls)});
        return *this;
    }
};

struct LayoutColumn {
    std::vector<LayoutGroup> groups;
    // Across the whole page, below the columns before it; the columns after
    // it start a new band below it.
    bool wide = false;
};

struct PageLayout {
    int templateId = 0;
    int widthDlu = 0, heightDlu = 0;    // template size; 0 lets ui/ choose
    std::string caption;                // window title of a dialog
    bool absolute = false;              // controls placed by their `at` rectangles
    std::vector<ControlSpec> controls;  // absolute layouts
    std::vector<LayoutColumn> columns;  // flow layouts
    // Controls placed below the columns, left to right (OK/Cancel rows).
    std::vector<ControlSpec> buttonRow;

    // Flow layouts: opens a new column and returns it.
    LayoutColumn& Column();
    // Flow layouts: adds a group to the last column (opening one if needed).
    LayoutGroup& Group(ControlSpec frame, std::optional<ControlSpec> title = std::nullopt);
    // Absolute layouts: adds a control.
    ControlSpec& Add(ControlSpec control);

    // Every control of the layout, in template order, frames and titles included.
    std::vector<const ControlSpec*> AllControls() const;
    const ControlSpec* Find(ControlId id) const;
};

}  // namespace kelvora
