/*
 * Gives a page a view before its widgets exist. Setters go through Keep, which either forwards to
 * the real view or records a Change closure. Getters, and calls that need widgets, go through
 * Real(), which builds. Build runs the factory, replays the recorded changes in order, drops the
 * local counters, moves the timers to the real view and builds dependent pages. Until then, the
 * add and insert methods return indices from comboCounts_, rowCounts_ and tabCounts_, so the
 * presenter gets the index the widget will later have.
 */
#include "ui/contract/DeferredPageView.h"

#include <QTimer>
#include <algorithm>

#include "ui/contract/QtPageView.h"

namespace kelvora {

DeferredPageView::DeferredPageView(Page& page, QWidget* window, std::function<QtPageView*()> build)
    : page_(&page), window_(window), build_(std::move(build)), layout_(page.Layout()) {
    // The real view replaces this registration when it attaches itself during Build.
    page.AttachView(this);
}

DeferredPageView::~DeferredPageView() {
    // Stops pending timers so none fires into a page that is going away; the timers are children
    // of this object.
    for (auto& [id, timer] : timers_) timer.first->stop();
    // Detaches only if the page still points here; after Build the real view holds that place.
    if (page_->HasView() && &page_->View() == this) page_->AttachView(nullptr);
}

QtPageView* DeferredPageView::Build() {
    // A call made while the factory runs returns the current real_ instead of building a second
    // time.
    if (real_ || building_) return real_;
    building_ = true;
    real_ = build_();  // attaches itself to the page
    building_ = false;
    // Replay keeps the recorded order, so rows, radio checks and resets land in the sequence they
    // were made.
    for (const Change& change : changes_) change.apply(*real_);
    changes_.clear();
    // The counters only mirrored pending changes; from here on the real view answers.
    comboCounts_.clear();
    rowCounts_.clear();
    tabCounts_.clear();
    // The timers go on ticking, from the real view.
    for (auto& [id, timer] : timers_) {
        timer.first->stop();
        // deleteLater rather than delete, since Build can run inside this timer's own timeout slot
        // when OnTimer asks a control for its state. The real view restarts each timer with its
        // kept period.
        timer.first->deleteLater();
        real_->SetTimer(id, timer.second);
    }
    timers_.clear();
    // Dependents come after this page's widgets, because their place is made with them.
    for (DeferredPageView* dependent : dependents_) dependent->Build();
    return real_;
}

// The question methods are const but building changes this object, hence the cast; every call here
// builds if needed.
PageView& DeferredPageView::Real() const { return *const_cast<DeferredPageView*>(this)->Build(); }

// Id 0 stands for no control and gives null.
const ControlSpec* DeferredPageView::Spec(ControlId id) const { return id ? layout_.Find(id) : nullptr; }

void DeferredPageView::Keep(Kind kind, ControlId id, int part, std::function<void(PageView&)> apply) {
    // Once built, nothing is kept: the change goes straight to the widgets.
    if (real_) {
        apply(*real_);
        return;
    }
    // A radio button's check moves its group's, a row's selection depends on
    // the rows before it: those keep their order.
    const ControlSpec* spec = Spec(id);
    const bool radio = kind == Kind::Check && spec && spec->kind == ControlKind::Radio;
    // Plain value setters coalesce: SetText(5,"a") then SetText(5,"b") keeps only "b". Other, Row,
    // ComboEntry, ListSelection and radio checks are always appended, because their effect depends
    // on what came before.
    if (kind != Kind::Other && kind != Kind::Row && kind != Kind::ComboEntry && kind != Kind::ListSelection && !radio)
        changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                      [&](const Change& c) { return c.kind == kind && c.id == id && c.part == part; }),
                       changes_.end());
    // The replacement goes to the end, so it replays after everything kept before it.
    changes_.push_back(Change{kind, id, part, std::move(apply)});
}

void DeferredPageView::Drop(ControlId id, std::initializer_list<Kind> kinds) {
    // Used by resets, so that entries added before a clear are never replayed.
    changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                  [&](const Change& c) {
                                      return c.id == id && std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end();
                                  }),
                   changes_.end());
}

// --- the window: the page area exists from the start

void DeferredPageView::SetTitle(const std::string& title) {
    // Other never coalesces, so every title replays in turn and the last one shows.
    Keep(Kind::Other, 0, 0, [title](PageView& v) { v.SetTitle(title); });
}

std::string DeferredPageView::Title() const { return Real().Title(); }

void DeferredPageView::ShowWindow(bool show) {
    // With no place yet, the state is recorded for IsWindowVisible, and the Window kind keeps only
    // the last show or hide.
    if (!real_ && !window_) {
        // Shown or hidden on its host's tabs before the host was built.
        shown_ = show;
        Keep(Kind::Window, 0, 0, [show](PageView& v) { v.ShowWindow(show); });
    } else if (show || real_) {
        Real().ShowWindow(show);
    } else {
        // Hiding an unbuilt page with a place only hides the place and builds nothing.
        window_->setVisible(false);
    }
}

// Answers without building: from the widgets, the recorded state or the place.
bool DeferredPageView::IsWindowVisible() const {
    if (real_) return real_->IsWindowVisible();
    if (!window_) return shown_;
    return !window_->isHidden();
}

void DeferredPageView::SetFocus(ControlId id) { Real().SetFocus(id); }

void DeferredPageView::EndDialog(int result) {
    // Before the build there is no dialog to end, so the call is ignored.
    if (real_) real_->EndDialog(result);
}

// Before the build, a control exists if the layout lists it.
bool DeferredPageView::HasControl(ControlId id) const { return real_ ? real_->HasControl(id) : Spec(id) != nullptr; }

// --- changes kept until the widgets exist; questions build them

void DeferredPageView::SetText(ControlId id, const std::string& text) {
    Keep(Kind::Text, id, 0, [id, text](PageView& v) { v.SetText(id, text); });
}
// Each getter goes through Real and so builds, and pending values are read back after they are
// replayed.
std::string DeferredPageView::GetText(ControlId id) const { return Real().GetText(id); }
void DeferredPageView::Enable(ControlId id, bool enable) {
    Keep(Kind::Enabled, id, 0, [id, enable](PageView& v) { v.Enable(id, enable); });
}
bool DeferredPageView::IsEnabled(ControlId id) const { return Real().IsEnabled(id); }
void DeferredPageView::Show(ControlId id, bool show) {
    Keep(Kind::Shown, id, 0, [id, show](PageView& v) { v.Show(id, show); });
}
bool DeferredPageView::IsShown(ControlId id) const { return Real().IsShown(id); }
void DeferredPageView::SetReadOnly(ControlId id, bool readOnly) {
    Keep(Kind::ReadOnly, id, 0, [id, readOnly](PageView& v) { v.SetReadOnly(id, readOnly); });
}
void DeferredPageView::SetMasked(ControlId id, bool masked) {
    Keep(Kind::Masked, id, 0, [id, masked](PageView& v) { v.SetMasked(id, masked); });
}
bool DeferredPageView::IsMasked(ControlId id) const { return Real().IsMasked(id); }
void DeferredPageView::SetCheck(ControlId id, int state) {
    Keep(Kind::Check, id, 0, [id, state](PageView& v) { v.SetCheck(id, state); });
}
int DeferredPageView::GetCheck(ControlId id) const { return Real().GetCheck(id); }

void DeferredPageView::ResetCombo(ControlId id) {
    // Drops pending entries and selection and restarts the count at 0. The reset itself is still
    // kept, so that the layout's own entries are cleared on replay. Example: with 3 layout entries
    // the next add returns 3, but after a reset it returns 0.
    if (!real_) {
        Drop(id, {Kind::ComboEntry, Kind::ComboSelection});
        const ControlSpec* spec = Spec(id);
        if (spec && (spec->kind == ControlKind::Combo || spec->kind == ControlKind::EditableCombo))
            comboCounts_[id] = 0;
    }
    Keep(Kind::Other, id, 0, [id](PageView& v) { v.ResetCombo(id); });
}

int DeferredPageView::AddComboEntry(ControlId id, const std::string& text) {
    const ControlSpec* spec = Spec(id);
    // A built view, an unknown control or a non-combo control goes to the widgets.
    if (real_ || !spec || (spec->kind != ControlKind::Combo && spec->kind != ControlKind::EditableCombo))
        return Real().AddComboEntry(id, text);
    // The count starts at the layout's entry count on first use; try_emplace leaves an existing
    // count, such as 0 after a reset, as it is.
    auto count = comboCounts_.try_emplace(id, static_cast<int>(spec->entries.size())).first;
    Keep(Kind::ComboEntry, id, 0, [id, text](PageView& v) { v.AddComboEntry(id, text); });
    // Returns the index before the increment: with 2 layout entries the adds return 2, then 3.
    return count->second++;
}

int DeferredPageView::ComboCount(ControlId id) const { return Real().ComboCount(id); }
std::string DeferredPageView::ComboEntry(ControlId id, int index) const { return Real().ComboEntry(id, index); }
void DeferredPageView::SetComboSelection(ControlId id, int index) {
    Keep(Kind::ComboSelection, id, 0, [id, index](PageView& v) { v.SetComboSelection(id, index); });
}
int DeferredPageView::ComboSelection(ControlId id) const { return Real().ComboSelection(id); }

void DeferredPageView::InsertListColumn(ControlId id, int column, const std::string& header, int width) {
    Keep(Kind::Other, id, 0, [=](PageView& v) { v.InsertListColumn(id, column, header, width); });
}
int DeferredPageView::ListColumnCount(ControlId id) const { return Real().ListColumnCount(id); }
void DeferredPageView::SetListColumnText(ControlId id, int column, const std::string& header) {
    // The column is the part, so texts of different columns do not replace each other.
    Keep(Kind::ColumnText, id, column, [=](PageView& v) { v.SetListColumnText(id, column, header); });
}
std::string DeferredPageView::ListColumnText(ControlId id, int column) const {
    return Real().ListColumnText(id, column);
}
void DeferredPageView::SetListColumnWidth(ControlId id, int column, int width) {
    Keep(Kind::ColumnWidth, id, column, [=](PageView& v) { v.SetListColumnWidth(id, column, width); });
}
int DeferredPageView::ListColumnWidth(ControlId id, int column) const { return Real().ListColumnWidth(id, column); }

void DeferredPageView::DeleteAllListRows(ControlId id) {
    // As with ResetCombo, pending rows and the selection go; the clear is kept as a Row change so
    // it replays in order.
    if (!real_) {
        Drop(id, {Kind::Row, Kind::ListSelection});
        const ControlSpec* spec = Spec(id);
        if (spec && spec->kind == ControlKind::List) rowCounts_[id] = 0;
    }
    Keep(Kind::Row, id, 0, [id](PageView& v) { v.DeleteAllListRows(id); });
}

void DeferredPageView::DeleteListRow(ControlId id, int row) {
    if (!real_) {
        auto count = rowCounts_.find(id);
        // A list with no count yet is not tracked, so the call builds and deletes from the
        // widgets.
        if (count == rowCounts_.end()) return (void)Real().DeleteListRow(id, row);
        // An out-of-range row leaves the count unchanged, but the change is still kept.
        if (row >= 0 && row < count->second) --count->second;
    }
    Keep(Kind::Row, id, 0, [id, row](PageView& v) { v.DeleteListRow(id, row); });
}

int DeferredPageView::InsertListRow(ControlId id, int row, const std::string& firstColumn) {
    const ControlSpec* spec = Spec(id);
    if (real_ || !spec || spec->kind != ControlKind::List) return Real().InsertListRow(id, row, firstColumn);
    // A list starts empty; the view clamps the place as QtPageView does.
    int& count = rowCounts_[id];
    // Example: with 2 rows pending, row 10 gives 2 and row -1 gives 0.
    const int at = std::clamp(row, 0, count);
    ++count;
    // The clamped place is recorded, so the replay inserts where the returned index says.
    Keep(Kind::Row, id, 0, [id, at, firstColumn](PageView& v) { v.InsertListRow(id, at, firstColumn); });
    return at;
}

void DeferredPageView::SetListItemText(ControlId id, int row, int column, const std::string& text) {
    // Row kind, so item texts replay after the inserts they refer to.
    Keep(Kind::Row, id, 0, [=](PageView& v) { v.SetListItemText(id, row, column, text); });
}
std::string DeferredPageView::ListItemText(ControlId id, int row, int column) const {
    return Real().ListItemText(id, row, column);
}
int DeferredPageView::ListRowCount(ControlId id) const { return Real().ListRowCount(id); }
int DeferredPageView::ListSelection(ControlId id) const { return Real().ListSelection(id); }
void DeferredPageView::SetListSelection(ControlId id, int row) {
    Keep(Kind::ListSelection, id, 0, [id, row](PageView& v) { v.SetListSelection(id, row); });
}
void DeferredPageView::ScrollListToEnd(ControlId id) {
    // Row kind, so the scroll runs after the rows are in.
    Keep(Kind::Row, id, 0, [id](PageView& v) { v.ScrollListToEnd(id); });
}

void DeferredPageView::SetAddress(ControlId id, uint32_t address) {
    Keep(Kind::Address, id, 0, [id, address](PageView& v) { v.SetAddress(id, address); });
}
uint32_t DeferredPageView::Address(ControlId id) const { return Real().Address(id); }
void DeferredPageView::ClearAddress(ControlId id) {
    // Shares the Address kind with SetAddress, so whichever of the two came last is the one kept.
    Keep(Kind::Address, id, 0, [id](PageView& v) { v.ClearAddress(id); });
}
bool DeferredPageView::IsAddressBlank(ControlId id) const { return Real().IsAddressBlank(id); }
void DeferredPageView::SetDateTime(ControlId id, const DateTime& value) {
    Keep(Kind::DateTime, id, 0, [id, value](PageView& v) { v.SetDateTime(id, value); });
}
DateTime DeferredPageView::GetDateTime(ControlId id) const { return Real().GetDateTime(id); }
void DeferredPageView::SetDateTimeFormat(ControlId id, const std::string& format) {
    Keep(Kind::DateFormat, id, 0, [id, format](PageView& v) { v.SetDateTimeFormat(id, format); });
}
void DeferredPageView::SetProgress(ControlId id, int value, int maximum) {
    Keep(Kind::Progress, id, 0, [=](PageView& v) { v.SetProgress(id, value, maximum); });
}
int DeferredPageView::ProgressValue(ControlId id) const { return Real().ProgressValue(id); }
void DeferredPageView::SetImage(ControlId id, int imageId) {
    Keep(Kind::Image, id, 0, [id, imageId](PageView& v) { v.SetImage(id, imageId); });
}
int DeferredPageView::Image(ControlId id) const { return Real().Image(id); }
// Both picture calls build, since the widget must exist to load or draw.
bool DeferredPageView::LoadPicture(ControlId id, const std::string& path) { return Real().LoadPicture(id, path); }
void DeferredPageView::DrawPicture(ControlId id) { Real().DrawPicture(id); }
void DeferredPageView::StopPicture(ControlId id) {
    if (real_) real_->StopPicture(id);  // nothing plays before the widgets exist
}
int DeferredPageView::AddTab(ControlId id, const std::string& text) {
    const ControlSpec* spec = Spec(id);
    if (real_ || !spec || spec->kind != ControlKind::Tab) return Real().AddTab(id, text);
    Keep(Kind::Other, id, 0, [id, text](PageView& v) { v.AddTab(id, text); });
    // Layout tabs are not counted: the first added tab returns 0, then 1 and so on.
    return tabCounts_[id]++;
}
int DeferredPageView::TabSelection(ControlId id) const { return Real().TabSelection(id); }
void DeferredPageView::SetTabSelection(ControlId id, int index) {
    // Other kind, so a selection replays after the AddTab calls that precede it.
    Keep(Kind::Other, id, 0, [id, index](PageView& v) { v.SetTabSelection(id, index); });
}

// --- timers run from the start

void DeferredPageView::SetTimer(int timerId, unsigned periodMs) {
    // Timers run before the build so the presenter ticks from the start.
    if (real_) return real_->SetTimer(timerId, periodMs);
    auto& slot = timers_[timerId];
    // A repeated call reuses the timer, and start() restarts it with the new period.
    if (!slot.first) {
        slot.first = new QTimer(this);
        Page* page = page_;
        // Using this as the context disconnects the slot when this object is destroyed.
        connect(slot.first, &QTimer::timeout, this, [page, timerId] { page->OnTimer(timerId); });
    }
    slot.second = periodMs;
    slot.first->start(static_cast<int>(periodMs));
}

void DeferredPageView::KillTimer(int timerId) {
    if (real_) return real_->KillTimer(timerId);
    auto it = timers_.find(timerId);
    // An unknown timer id is ignored.
    if (it == timers_.end()) return;
    it->second.first->stop();
    it->second.first->deleteLater();
    timers_.erase(it);
}

void DeferredPageView::SetSystemMenu(const std::vector<MenuEntry>& entries) {
    // Menu changes are Other and replay in order.
    Keep(Kind::Other, 0, 0, [entries](PageView& v) { v.SetSystemMenu(entries); });
}
void DeferredPageView::SetMenuText(int command, const std::string& text) {
    Keep(Kind::Other, 0, 0, [command, text](PageView& v) { v.SetMenuText(command, text); });
}
void DeferredPageView::SetMenuCheck(int command, bool checked) {
    Keep(Kind::Other, 0, 0, [command, checked](PageView& v) { v.SetMenuCheck(command, checked); });
}

int DeferredPageView::MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                                 MessageIcon icon) {
    // Goes through Real, so a message box builds the widgets first.
    return Real().MessageBox(text, caption, buttons, icon);
}

}  // namespace kelvora
