#pragma once
// In-memory doubles of the page contract: a view that keeps the state of
// every control of a page's layout, a modal runner that answers dialogs from
// a script, a page host and a pumpable UI dispatcher. Header-only, so the
// support library does not depend on kelvora_pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/contract/PageLayout.h"
#include "pages/contract/PageView.h"
#include "platform/ui_dispatcher.h"

namespace kelvora::test {

struct FakeControl {
    ControlKind kind = ControlKind::Label;
    int radioGroup = 0;  // radio buttons: the group begun by the last GroupStart
    std::string text;
    bool enabled = true;
    bool shown = true;
    bool readOnly = false;
    bool masked = false;
    int check = kUnchecked;
    std::vector<std::string> comboEntries;
    int comboSelection = -1;
    std::vector<std::string> headers;
    std::vector<int> widths;
    std::vector<std::vector<std::string>> rows;
    int listSelection = -1;
    int scrolledToEnd = 0;  // how many times
    uint32_t address = 0;
    bool addressBlank = true;
    DateTime dateTime;
    std::string dateTimeFormat;
    int image = 0;
    int progress = 0, progressMaximum = 100;
    std::vector<std::string> tabs;
    int tabSelection = -1;
    std::string picturePath;
    bool pictureLoaded = false;
    bool picturePlaying = false;
};

struct RecordedMessageBox {
    std::string text, caption;
    MessageButtons buttons;
    MessageIcon icon;
};

class FakePageView : public PageView {
public:
    // Builds the controls of the page's layout and attaches itself to the page.
    explicit FakePageView(Page& page) : page_(&page), pageAlive_(page.LifetimeToken()) {
        Load(page.Layout());
        page.AttachView(this);
    }
    // A view of a bare layout, attached to nothing.
    explicit FakePageView(const PageLayout& layout) { Load(layout); }
    ~FakePageView() override {
        if (page_ && !pageAlive_.expired() && &page_->View() == this) page_->AttachView(nullptr);
    }
    FakePageView(const FakePageView&) = delete;
    FakePageView& operator=(const FakePageView&) = delete;

    // --- test side
    Page* AttachedPage() const { return page_; }
    // A page hosted inside control `container` of another page's view (a tab
    // control): the page is on screen only while it, the container and the
    // host are. A container the host's layout lacks counts as an unknown id
    // of the host.
    void HostIn(FakePageView& host, ControlId container) {
        host_ = &host;
        container_ = container;
        host.Find(container);  // records a container the host's layout lacks
    }
    FakePageView* Host() const { return host_; }
    ControlId Container() const { return container_; }
    bool OnScreen() const {
        if (!visible_) return false;
        if (!host_) return true;
        return host_->OnScreen() && host_->IsShown(container_);
    }
    // Clicks a control as the user would: an auto check box toggles first,
    // a radio button gets checked; a disabled or hidden control ignores it.
    // Returns false when the control did not take the click.
    bool Click(ControlId id) {
        FakeControl* c = Find(id);
        if (!c || !c->enabled || !c->shown) return false;
        if (c->kind == ControlKind::Check) c->check = c->check == kChecked ? kUnchecked : kChecked;
        if (c->kind == ControlKind::ThreeState) c->check = (c->check + 1) % 3;
        if (c->kind == ControlKind::Radio) CheckRadio(id);
        if (page_) page_->OnCommand(id, Notify::Clicked);
        return true;
    }
    // Types a text into an edit box and notifies the page.
    void Type(ControlId id, const std::string& text) {
        SetText(id, text);
        if (page_) page_->OnCommand(id, Notify::Changed);
    }
    void SelectCombo(ControlId id, int index) {
        SetComboSelection(id, index);
        if (page_) page_->OnCommand(id, Notify::SelectionChanged);
    }
    // Presses Escape: true when the window swallowed it.
    bool PressEscape() { return page_ && page_->OnEscape(); }

    const FakeControl& Control(ControlId id) const {
        static const FakeControl missing;
        auto it = controls_.find(id);
        return it == controls_.end() ? missing : it->second;
    }
    std::vector<std::string> Row(ControlId id, int row) const {
        const auto& rows = Control(id).rows;
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : std::vector<std::string>{};
    }
    // Ids the page addressed although its layout does not have them.
    const std::set<ControlId>& UnknownIds() const { return unknown_; }
    ControlId Focus() const { return focus_; }
    std::optional<int> EndResult() const { return endResult_; }
    const std::map<int, unsigned>& Timers() const { return timers_; }
    const std::vector<MenuEntry>& SystemMenu() const { return menu_; }
    const MenuEntry* MenuItem(int command) const { return FindMenu(menu_, command); }
    const std::vector<RecordedMessageBox>& MessageBoxes() const { return boxes_; }
    // Answers of the coming message boxes, in order; kIdOk once they run out.
    void AnswerMessageBoxes(std::vector<int> answers) { answers_.assign(answers.begin(), answers.end()); }
    int RepaintCount() const { return repaints_; }

    // --- PageView
    void SetTitle(const std::string& title) override { title_ = title; }
    std::string Title() const override { return title_; }
    void ShowWindow(bool show) override { visible_ = show; }
    bool IsWindowVisible() const override { return visible_; }
    void SetFocus(ControlId id) override {
        if (id != kWindowItself && !Find(id)) return;
        focus_ = id;
    }
    void Repaint() override { ++repaints_; }
    void EndDialog(int result) override { endResult_ = result; }
    bool HasControl(ControlId id) const override { return controls_.count(id) != 0; }
    // Texts are the captions and contents of the controls that have one; a
    // drop-down list shows its selected entry, a picker its value.
    void SetText(ControlId id, const std::string& text) override {
        auto* c = Find(id);
        if (!c) return;
        if (c->kind == ControlKind::Combo) {
            const auto& e = c->comboEntries;
            const auto found = std::find(e.begin(), e.end(), text);
            c->comboSelection = found == e.end() ? -1 : static_cast<int>(found - e.begin());
        } else if (HasOwnText(c->kind)) {
            c->text = text;
        }
    }
    std::string GetText(ControlId id) const override {
        auto* c = Find(id);
        if (!c) return {};
        if (c->kind == ControlKind::Combo) return ComboEntry(id, c->comboSelection);
        if (c->kind == ControlKind::DateTime) return FormatDateTime(c->dateTime, c->dateTimeFormat);
        return HasOwnText(c->kind) ? c->text : std::string{};
    }
    void Enable(ControlId id, bool enable) override {
        if (auto* c = Find(id)) c->enabled = enable;
    }
    bool IsEnabled(ControlId id) const override {
        auto* c = Find(id);
        return c && c->enabled;
    }
    void Show(ControlId id, bool show) override {
        if (auto* c = Find(id)) c->shown = show;
    }
    bool IsShown(ControlId id) const override {
        auto* c = Find(id);
        return c && c->shown;
    }
    void SetMasked(ControlId id, bool masked) override {
        if (auto* c = Find(id, {ControlKind::Edit})) c->masked = masked;
    }
    bool IsMasked(ControlId id) const override {
        auto* c = Find(id, {ControlKind::Edit});
        return c && c->masked;
    }
    void SetReadOnly(ControlId id, bool readOnly) override {
        if (auto* c = Find(id)) c->readOnly = readOnly;
    }
    // A two-state box shows "indeterminate" checked, a radio button unchecked;
    // checking a radio button unchecks the others of its group.
    void SetCheck(ControlId id, int state) override {
        auto* c = Find(id, {ControlKind::Check, ControlKind::ThreeState, ControlKind::Radio});
        if (!c) return;
        if (c->kind == ControlKind::ThreeState)
            c->check = state == kChecked || state == kIndeterminate ? state : kUnchecked;
        else if (c->kind == ControlKind::Check)
            c->check = state == kChecked || state == kIndeterminate ? kChecked : kUnchecked;
        else if (state == kChecked)
            CheckRadio(id);
        else
            c->check = kUnchecked;
    }
    int GetCheck(ControlId id) const override {
        auto* c = Find(id, {ControlKind::Check, ControlKind::ThreeState, ControlKind::Radio});
        return c ? c->check : kUnchecked;
    }
    void ResetCombo(ControlId id) override {
        if (auto* c = FindCombo(id)) {
            c->comboEntries.clear();
            c->comboSelection = -1;
            if (c->kind == ControlKind::EditableCombo) c->text.clear();
        }
    }
    int AddComboEntry(ControlId id, const std::string& text) override {
        auto* c = FindCombo(id);
        if (!c) return -1;
        c->comboEntries.push_back(text);
        return static_cast<int>(c->comboEntries.size()) - 1;
    }
    int ComboCount(ControlId id) const override {
        auto* c = FindCombo(id);
        return c ? static_cast<int>(c->comboEntries.size()) : 0;
    }
    std::string ComboEntry(ControlId id, int index) const override {
        auto* c = FindCombo(id);
        if (!c || index < 0 || index >= static_cast<int>(c->comboEntries.size())) return {};
        return c->comboEntries[index];
    }
    // An editable box shows the chosen entry in its edit field.
    void SetComboSelection(ControlId id, int index) override {
        if (auto* c = FindCombo(id)) {
            c->comboSelection = index >= 0 && index < static_cast<int>(c->comboEntries.size()) ? index : -1;
            if (c->kind == ControlKind::EditableCombo) c->text = ComboEntry(id, c->comboSelection);
        }
    }
    int ComboSelection(ControlId id) const override {
        auto* c = FindCombo(id);
        return c ? c->comboSelection : -1;
    }
    void InsertListColumn(ControlId id, int column, const std::string& header, int width) override {
        auto* c = Find(id, {ControlKind::List});
        if (!c) return;
        column = std::clamp(column, 0, static_cast<int>(c->headers.size()));
        c->headers.insert(c->headers.begin() + column, header);
        c->widths.insert(c->widths.begin() + column, Width(header, width));
    }
    int ListColumnCount(ControlId id) const override {
        auto* c = Find(id, {ControlKind::List});
        return c ? static_cast<int>(c->headers.size()) : 0;
    }
    void SetListColumnText(ControlId id, int column, const std::string& header) override {
        if (auto* c = Find(id, {ControlKind::List}); c && column >= 0 && column < static_cast<int>(c->headers.size()))
            c->headers[column] = header;
    }
    std::string ListColumnText(ControlId id, int column) const override {
        auto* c = Find(id, {ControlKind::List});
        if (!c || column < 0 || column >= static_cast<int>(c->headers.size())) return {};
        return c->headers[column];
    }
    void SetListColumnWidth(ControlId id, int column, int width) override {
        if (auto* c = Find(id, {ControlKind::List}); c && column >= 0 && column < static_cast<int>(c->widths.size()))
            c->widths[column] = Width(c->headers[column], width);
    }
    int ListColumnWidth(ControlId id, int column) const override {
        auto* c = Find(id, {ControlKind::List});
        if (!c || column < 0 || column >= static_cast<int>(c->widths.size())) return 0;
        return c->widths[column];
    }
    void DeleteAllListRows(ControlId id) override {
        if (auto* c = Find(id, {ControlKind::List})) {
            c->rows.clear();
            c->listSelection = -1;
        }
    }
    void DeleteListRow(ControlId id, int row) override {
        auto* c = Find(id, {ControlKind::List});
        if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return;
        c->rows.erase(c->rows.begin() + row);
        // The selection stays on its row: gone with it, or one up.
        if (c->listSelection == row)
            c->listSelection = -1;
        else if (c->listSelection > row)
            --c->listSelection;
    }
    int InsertListRow(ControlId id, int row, const std::string& firstColumn) override {
        auto* c = Find(id, {ControlKind::List});
        if (!c) return -1;
        row = std::clamp(row, 0, static_cast<int>(c->rows.size()));
        std::vector<std::string> cells(std::max<size_t>(c->headers.size(), 1));
        cells[0] = firstColumn;
        c->rows.insert(c->rows.begin() + row, cells);
        if (c->listSelection >= row) ++c->listSelection;
        return row;
    }
    void SetListItemText(ControlId id, int row, int column, const std::string& text) override {
        auto* c = Find(id, {ControlKind::List});
        if (!c || row < 0 || row >= static_cast<int>(c->rows.size()) || column < 0) return;
        auto& cells = c->rows[row];
        if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
        cells[column] = text;
    }
    std::string ListItemText(ControlId id, int row, int column) const override {
        auto* c = Find(id, {ControlKind::List});
        if (!c || row < 0 || row >= static_cast<int>(c->rows.size())) return {};
        const auto& cells = c->rows[row];
        return column >= 0 && column < static_cast<int>(cells.size()) ? cells[column] : std::string{};
    }
    int ListRowCount(ControlId id) const override {
        auto* c = Find(id, {ControlKind::List});
        return c ? static_cast<int>(c->rows.size()) : 0;
    }
    int ListSelection(ControlId id) const override {
        auto* c = Find(id, {ControlKind::List});
        return c ? c->listSelection : -1;
    }
    void SetListSelection(ControlId id, int row) override {
        if (auto* c = Find(id, {ControlKind::List}))
            c->listSelection = row >= 0 && row < static_cast<int>(c->rows.size()) ? row : -1;
    }
    void ScrollListToEnd(ControlId id) override {
        if (auto* c = Find(id, {ControlKind::List})) ++c->scrolledToEnd;
    }
    void SetAddress(ControlId id, uint32_t address) override {
        if (auto* c = Find(id, {ControlKind::IpAddress})) {
            c->address = address;
            c->addressBlank = false;
        }
    }
    uint32_t Address(ControlId id) const override {
        auto* c = Find(id, {ControlKind::IpAddress});
        return c ? c->address : 0;
    }
    void ClearAddress(ControlId id) override {
        if (auto* c = Find(id, {ControlKind::IpAddress})) {
            c->address = 0;
            c->addressBlank = true;
        }
    }
    bool IsAddressBlank(ControlId id) const override {
        auto* c = Find(id, {ControlKind::IpAddress});
        return !c || c->addressBlank;
    }
    void SetDateTime(ControlId id, const DateTime& value) override {
        if (auto* c = Find(id, {ControlKind::DateTime})) {
            c->dateTime = value;
            c->dateTime.dayOfWeek = DayOfWeek(value.year, value.month, value.day);  // as the calendar has it
        }
    }
    DateTime GetDateTime(ControlId id) const override {
        auto* c = Find(id, {ControlKind::DateTime});
        return c ? c->dateTime : DateTime{};
    }
    void SetDateTimeFormat(ControlId id, const std::string& format) override {
        if (auto* c = Find(id, {ControlKind::DateTime})) c->dateTimeFormat = format;
    }
    void SetProgress(ControlId id, int value, int maximum) override {
        if (auto* c = Find(id, {ControlKind::Progress})) {
            // A bar ends at its maximum: the value is kept inside it.
            c->progressMaximum = std::max(1, maximum);
            c->progress = std::clamp(value, 0, c->progressMaximum);
        }
    }
    int ProgressValue(ControlId id) const override {
        auto* c = Find(id, {ControlKind::Progress});
        return c ? c->progress : 0;
    }
    int ProgressMaximum(ControlId id) const {
        auto* c = Find(id, {ControlKind::Progress});
        return c ? c->progressMaximum : 0;
    }
    void SetImage(ControlId id, int imageId) override {
        if (auto* c = Find(id, {ControlKind::Picture, ControlKind::ImageButton})) c->image = imageId;
    }
    int Image(ControlId id) const override {
        auto* c = Find(id, {ControlKind::Picture, ControlKind::ImageButton});
        return c ? c->image : 0;
    }
    // The fake "reads" a picture when the path names an existing file.
    bool LoadPicture(ControlId id, const std::string& path) override {
        auto* c = Find(id, {ControlKind::AnimatedPicture});
        if (!c) return false;
        c->picturePath = path;
        c->pictureLoaded = std::ifstream(path).good();
        return c->pictureLoaded;
    }
    void DrawPicture(ControlId id) override {
        if (auto* c = Find(id, {ControlKind::AnimatedPicture}); c && c->pictureLoaded) c->picturePlaying = true;
    }
    void StopPicture(ControlId id) override {
        if (auto* c = Find(id, {ControlKind::AnimatedPicture})) c->picturePlaying = false;
    }
    int AddTab(ControlId id, const std::string& text) override {
        auto* c = Find(id, {ControlKind::Tab});
        if (!c) return -1;
        c->tabs.push_back(text);
        if (c->tabSelection < 0) c->tabSelection = 0;
        return static_cast<int>(c->tabs.size()) - 1;
    }
    int TabSelection(ControlId id) const override {
        auto* c = Find(id, {ControlKind::Tab});
        return c ? c->tabSelection : -1;
    }
    void SetTabSelection(ControlId id, int index) override {
        // A tab that is not there cannot be selected: the selection stays.
        if (auto* c = Find(id, {ControlKind::Tab}); c && index >= 0 && index < static_cast<int>(c->tabs.size()))
            c->tabSelection = index;
    }
    void SetTimer(int timerId, unsigned periodMs) override { timers_[timerId] = periodMs; }
    void KillTimer(int timerId) override { timers_.erase(timerId); }
    void SetSystemMenu(const std::vector<MenuEntry>& entries) override { menu_ = entries; }
    void SetMenuText(int command, const std::string& text) override {
        if (auto* m = FindMenu(menu_, command)) m->text = text;
    }
    void SetMenuCheck(int command, bool checked) override {
        if (auto* m = FindMenu(menu_, command)) m->checked = checked;
    }
    int MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                   MessageIcon icon) override {
        boxes_.push_back({text, caption, buttons, icon});
        // Unscripted: the first button (OK or Yes), as a user who agrees.
        if (answers_.empty())
            return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ||
                    buttons == MessageButtons::YesNoDefaultNo)
                       ? kIdYes
                       : kIdOk;
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

private:
    void Load(const PageLayout& layout) {
        title_ = layout.caption;
        // Radio buttons form a group from one that starts a group (or the
        // first one) up to the next that starts one, whatever lies between.
        int radioGroup = 0;
        for (const ControlSpec* control : layout.AllControls()) {
            if (control->kind == ControlKind::Radio && (control->groupStart || radioGroup == 0)) ++radioGroup;
            if (control->id == 0) continue;
            FakeControl& c = controls_[control->id];
            if (control->kind == ControlKind::Radio) c.radioGroup = radioGroup;
            c.kind = control->kind;
            c.text = control->caption;
            c.shown = !control->hidden;
            c.enabled = !control->disabled;
            c.readOnly = control->readOnly;
            c.masked = control->masked;
            c.image = control->image;
            c.comboEntries = control->entries;
        }
    }
    FakeControl* Find(ControlId id) {
        auto it = controls_.find(id);
        if (it != controls_.end()) return &it->second;
        unknown_.insert(id);
        return nullptr;
    }
    const FakeControl* Find(ControlId id) const {
        auto it = controls_.find(id);
        if (it != controls_.end()) return &it->second;
        unknown_.insert(id);
        return nullptr;
    }
    // A control of one of `kinds`: a call meant for another kind of control
    // does nothing to it, as in the windows.
    FakeControl* Find(ControlId id, std::initializer_list<ControlKind> kinds) {
        FakeControl* c = Find(id);
        return c && std::find(kinds.begin(), kinds.end(), c->kind) != kinds.end() ? c : nullptr;
    }
    const FakeControl* Find(ControlId id, std::initializer_list<ControlKind> kinds) const {
        const FakeControl* c = Find(id);
        return c && std::find(kinds.begin(), kinds.end(), c->kind) != kinds.end() ? c : nullptr;
    }
    FakeControl* FindCombo(ControlId id) { return Find(id, {ControlKind::Combo, ControlKind::EditableCombo}); }
    const FakeControl* FindCombo(ControlId id) const {
        return Find(id, {ControlKind::Combo, ControlKind::EditableCombo});
    }
    static bool HasOwnText(ControlKind kind) {
        switch (kind) {
            case ControlKind::Label:
            case ControlKind::Title:
            case ControlKind::Edit:
            case ControlKind::MultiLineEdit:
            case ControlKind::Button:
            case ControlKind::ImageButton:
            case ControlKind::Check:
            case ControlKind::ThreeState:
            case ControlKind::Radio:
            case ControlKind::GroupBox:
            case ControlKind::EditableCombo:
                return true;
            default:
                return false;
        }
    }
    void CheckRadio(ControlId id) {
        FakeControl& checked = controls_[id];
        for (auto& [other, c] : controls_)
            if (c.kind == ControlKind::Radio && c.radioGroup == checked.radioGroup) c.check = kUnchecked;
        checked.check = kChecked;
    }
    // Day of the week of a Gregorian date, 0 = Sunday.
    static int DayOfWeek(int year, int month, int day) {
        static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
        if (month < 1 || month > 12) return 0;
        if (month < 3) year -= 1;
        return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    }
    // The picker's text: yyyy MM dd HH mm ss replaced, the rest as it is
    // (the windows' own format before the page sets one).
    static std::string FormatDateTime(const DateTime& t, std::string format) {
        if (format.empty()) format = "yyyy-MM-dd HH:mm:ss";
        const std::pair<const char*, int> fields[] = {{"yyyy", t.year}, {"MM", t.month},  {"dd", t.day},
                                                      {"HH", t.hour},   {"mm", t.minute}, {"ss", t.second}};
        std::string out;
        for (size_t i = 0; i < format.size();) {
            bool replaced = false;
            for (const auto& [pattern, value] : fields) {
                const size_t length = std::char_traits<char>::length(pattern);
                if (format.compare(i, length, pattern) != 0) continue;
                std::string digits = std::to_string(value);
                if (digits.size() < length) digits.insert(0, length - digits.size(), '0');
                out += digits;
                i += length;
                replaced = true;
                break;
            }
            if (!replaced) out += format[i++];
        }
        return out;
    }
    static int Width(const std::string& header, int width) {
        // Sized to the header: a fixed-pitch estimate is enough for tests.
        return width == kListAutoSizeUseHeader ? 12 + 7 * static_cast<int>(header.size()) : width;
    }
    template <class Entries>
    static auto FindMenu(Entries& entries, int command) -> decltype(&entries[0]) {
        for (auto& e : entries) {
            if (!e.separator && e.command != 0 && e.command == command) return &e;
            if (auto* inner = FindMenu(e.submenu, command)) return inner;
        }
        return nullptr;
    }

    Page* page_ = nullptr;
    std::weak_ptr<const int> pageAlive_;
    FakePageView* host_ = nullptr;
    ControlId container_ = 0;
    std::map<ControlId, FakeControl> controls_;
    mutable std::set<ControlId> unknown_;
    std::string title_;
    bool visible_ = false;
    ControlId focus_ = kWindowItself;
    std::optional<int> endResult_;
    std::map<int, unsigned> timers_;
    std::vector<MenuEntry> menu_;
    std::vector<RecordedMessageBox> boxes_;
    std::deque<int> answers_;
    int repaints_ = 0;
};

// Answers modal dialogs from a script, one answer per showing, by template id.
class FakeModalRunner : public ModalRunner {
public:
    using Script = std::function<void(FakePageView&)>;

    // The next showing of the template runs the script on the dialog's view
    // (after OnInitDialog); the dialog's result is what it ended with, or
    // Cancel when the script left it open.
    void Answer(int templateId, Script script) { scripts_[templateId].push_back(std::move(script)); }
    // The next showing of the template ends with this result, as if the
    // user pressed the button that ends with it.
    void AnswerWith(int templateId, int result) {
        Answer(templateId, [result](FakePageView& v) { v.EndDialog(result); });
    }

    int RunModal(Page& dialog) override {
        shown_.push_back(dialog.TemplateId());
        FakePageView view(dialog);
        dialog.OnInitDialog();
        auto& queue = scripts_[dialog.TemplateId()];
        if (queue.empty()) {
            unanswered_.push_back(dialog.TemplateId());
            return kIdCancel;
        }
        Script script = std::move(queue.front());
        queue.pop_front();
        script(view);
        lastTitle_ = view.Title();
        return view.EndResult().value_or(kIdCancel);
    }

    // Template ids of the dialogs shown, in order.
    const std::vector<int>& Shown() const { return shown_; }
    // Dialogs shown without a scripted answer.
    const std::vector<int>& Unanswered() const { return unanswered_; }
    const std::string& LastTitle() const { return lastTitle_; }

private:
    std::map<int, std::deque<Script>> scripts_;
    std::vector<int> shown_, unanswered_;
    std::string lastTitle_;
};

// Builds fake views for hosted pages and keeps them.
class FakePageHost : public PageHost {
public:
    PageView* CreatePageView(Page& page, Page* parent = nullptr, ControlId container = 0) override {
        views_.push_back(std::make_unique<FakePageView>(page));
        if (parent) {
            FakePageView* host = ViewOf(*parent);
            EXPECT_NE(host, nullptr) << "the host page of template " << page.TemplateId() << " has no view";
            if (host) views_.back()->HostIn(*host, container);
        }
        return views_.back().get();
    }
    FakePageView* ViewOf(const Page& page) const {
        for (const auto& v : views_)
            if (v->AttachedPage() == &page) return v.get();
        return nullptr;
    }
    size_t Count() const { return views_.size(); }

private:
    std::vector<std::unique_ptr<FakePageView>> views_;
};

// Queues posted work until the test pumps it on its own thread.
class FakeDispatcher : public UiDispatcher {
public:
    void Post(std::function<void()> work) override {
        std::lock_guard<std::mutex> g(mutex_);
        queue_.push_back(std::move(work));
    }
    // Runs everything posted so far (and whatever that posts); returns how many.
    int Pump() {
        int count = 0;
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> g(mutex_);
                if (queue_.empty()) return count;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
            ++count;
        }
    }
    size_t Pending() const {
        std::lock_guard<std::mutex> g(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace kelvora::test
