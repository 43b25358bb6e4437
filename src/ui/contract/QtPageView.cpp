/*
 * Implements the Qt page view. The constructor builds the page's layout with WidgetBuilder,
 * records each widget by control id, connects its Qt signals to Notify and then attaches itself to
 * the page. Each presenter call looks the widget up by id, casts it to the Qt type it expects, and
 * does nothing (or returns a default) when the id is unknown or the widget is of another type.
 * Setters whose changes would raise a connected signal hold a ProgrammaticChange guard, so only
 * the user's own actions reach Page::OnCommand. Timers, system-menu entries and message boxes map
 * the presenter's ids and enumerations onto QTimer, QAction and QMessageBox.
 */
#include "ui/contract/QtPageView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include "ui/contract/WidgetBuilder.h"
#include "ui/widgets/ImageButton.h"
#include "ui/widgets/IpAddressEdit.h"
#include "ui/widgets/PictureEx.h"

namespace kelvora {

namespace {

// Conversions between std::string and QString go through UTF-8, which is what fromStdString and
// toStdString use.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The list header's text plus its padding: the width that shows the header.
int HeaderWidth(const QTreeWidget* list, const QString& text) {
    // The width is measured with the header's font metrics, not the list's, because the header
    // text is what has to fit.
    return list->header()->fontMetrics().horizontalAdvance(text) + 18;
}

// Scoped guard on programmatic_: it adds one while alive and removes it when the scope ends, even
// on an early return. Nested guards stack, and Notify stays silent until every one of them has
// gone. Copying is deleted so that one increment can never be undone twice.
class ProgrammaticChange {
public:
    explicit ProgrammaticChange(int& counter) : counter_(counter) { ++counter_; }
    ~ProgrammaticChange() { --counter_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    int& counter_;
};

}  // namespace

// The font is set on root before anything is built, so the built widgets inherit it. The page is
// attached only after every control exists, so the presenter never sees a view with missing
// controls.
QtPageView::QtPageView(Page& page, QWidget* window, QWidget* root, const DialogUnits& units)
    : page_(&page), window_(window), root_(root), units_(units) {
    root_->setFont(units_.Font());
    WidgetBuilder builder(units_, this, [this](const ControlSpec& control, QWidget* widget) {
        controls_[control.id] = widget;
        // Only image buttons and pictures get an images_ entry; SetImage uses that entry to tell
        // which controls accept an image.
        if (control.kind == ControlKind::ImageButton || control.kind == ControlKind::Picture)
            images_[control.id] = control.image;
        Connect(control, widget);
    });
    builder.Build(page.Layout(), window_, root_);
    page.AttachView(this);
}

// Timers are stopped first so that no pending timeout calls OnTimer during teardown. The page is
// detached only if it still points at this view, which keeps a newer view attached to the same
// page from being cleared.
QtPageView::~QtPageView() {
    for (auto& [id, timer] : timers_) timer->stop();
    if (page_->HasView() && &page_->View() == this) page_->AttachView(nullptr);
}

// Returns null both for an unknown id and for a widget that has already been destroyed, because
// the QPointer clears itself. qobject_cast of null is null, so every accessor falls through to its
// default.
QWidget* QtPageView::Control(ControlId id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second.data();
}

// Picks signals by widget type, and the first match wins. Check boxes and radio buttons are
// QAbstractButtons, so they take the first branch. A widget of none of these types gets no
// connections.
void QtPageView::Connect(const ControlSpec& control, QWidget* w) {
    const ControlId id = control.id;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* box = qobject_cast<QCheckBox*>(w);
        // Whether the box has three states is read once, when the connection is made, and captured
        // in the lambda.
        const bool threeState = box && box->isTristate();
        connect(button, &QAbstractButton::clicked, this, [this, id, box, threeState] {
            // Qt's three-state box goes round unchecked, partly, checked; the
            // platform's (and what the presenters expect) goes checked first,
            // then indeterminate: the state Qt moved to is put right.
            if (threeState) {
                ProgrammaticChange guard(programmatic_);
                // The state Qt has just moved to shows the one it came from. Partly means it came
                // from unchecked, so it becomes checked. Checked means it came from partly, so it
                // becomes unchecked. Unchecked means it came from checked, so it becomes partly.
                // The cycle becomes unchecked, checked, partly, unchecked.
                switch (box->checkState()) {
                    case Qt::PartiallyChecked:
                        box->setCheckState(Qt::Checked);
                        break;
                    case Qt::Checked:
                        box->setCheckState(Qt::Unchecked);
                        break;
                    default:
                        box->setCheckState(Qt::PartiallyChecked);
                        break;
                }
            }
            Notify(id, Notify::Clicked);
        });
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // textEdited fires only for typing, not for setText. editingFinished fires on Return or
        // when focus leaves, and it is reported as FocusLost.
        connect(edit, &QLineEdit::textEdited, this, [this, id] { Notify(id, Notify::Changed); });
        connect(edit, &QLineEdit::editingFinished, this, [this, id] { Notify(id, Notify::FocusLost); });
        return;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) {
        // textChanged also fires on setPlainText, which is why SetText holds the guard.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // activated fires only when the user picks an entry. Typing into an editable combo is
        // reported as Changed through its line edit.
        connect(combo, &QComboBox::activated, this, [this, id] { Notify(id, Notify::SelectionChanged); });
        if (combo->lineEdit())
            connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* ip = qobject_cast<IpAddressEdit*>(w)) {
        connect(ip, &IpAddressEdit::FieldChanged, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) {
        // dateTimeChanged also fires on setDateTime, so SetDateTime holds the guard.
        connect(picker, &QDateTimeEdit::dateTimeChanged, this, [this, id] { Notify(id, Notify::Changed); });
        return;
    }
    if (auto* list = qobject_cast<QTreeWidget*>(w)) {
        // itemSelectionChanged also fires on clear, on taking an item and on setSelected, so those
        // list mutators hold the guard.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, id] { Notify(id, Notify::SelectionChanged); });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, id] { Notify(id, Notify::DoubleClicked); });
        return;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        // currentChanged fires when the first tab is added and on setCurrentIndex, so AddTab and
        // SetTabSelection hold the guard.
        connect(tabs, &QTabBar::currentChanged, this, [this, id] { Notify(id, Notify::SelectionChanged); });
        return;
    }
}

void QtPageView::Notify(ControlId id, kelvora::Notify notify) {
    // Only the user's actions are notifications; the presenter's own changes are not.
    if (programmatic_ > 0) return;
    // Runs synchronously inside the Qt signal, with the control id and the kind of event rather
    // than the widget.
    page_->OnCommand(id, notify);
}

// --- the window

void QtPageView::SetTitle(const std::string& title) {
    // Without a window nothing changes, and TitleChanged is not emitted.
    if (!window_) return;
    window_->setWindowTitle(Q(title));
    emit TitleChanged(Q(title));
}

// An empty string once the window is gone.
std::string QtPageView::Title() const { return window_ ? S(window_->windowTitle()) : std::string(); }

void QtPageView::ShowWindow(bool show) {
    if (window_) window_->setVisible(show);
}

// isHidden reads the window's own hidden flag, not whether its ancestors are shown.
bool QtPageView::IsWindowVisible() const { return window_ && !window_->isHidden(); }

void QtPageView::SetFocus(ControlId id) {
    // kWindowItself gives focus to the window instead of a control.
    if (id == kWindowItself) {
        if (window_) window_->setFocus();
        return;
    }
    if (QWidget* w = Control(id)) w->setFocus();
}

void QtPageView::Repaint() {
    if (window_) window_->update();
}

// ended_ and result_ are set before done(), so Ended and Result are already correct while the
// dialog closes. Timers are stopped so that OnTimer never runs after the end. A window that is not
// a QDialog goes through endHandler_; with neither, only the state is recorded.
void QtPageView::EndDialog(int result) {
    ended_ = true;
    result_ = result;
    for (auto& [timerId, timer] : timers_) timer->stop();
    if (auto* dialog = qobject_cast<QDialog*>(window_.data()))
        dialog->done(result);
    else if (endHandler_)
        endHandler_(result);
}

// --- any control

bool QtPageView::HasControl(ControlId id) const { return Control(id) != nullptr; }

// The guard is held because a plain text edit signals on setPlainText. The equality checks skip
// unchanged text, which would otherwise reset the cursor. In a non-editable combo, findText gives
// -1 for absent text, which clears the selection. Date pickers are not set through this method.
void QtPageView::SetText(ControlId id, const std::string& text) {
    QWidget* w = Control(id);
    if (!w) return;
    ProgrammaticChange guard(programmatic_);
    const QString t = Q(text);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(t);
        FitText(label);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != t) edit->setText(t);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        if (plain->toPlainText() != t) plain->setPlainText(t);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(t);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(t);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(t);
        else
            combo->setCurrentIndex(combo->findText(t));
    }
}

// Unlike SetText, this method also reads a date picker's displayed text. Widgets of other types
// give an empty string.
std::string QtPageView::GetText(ControlId id) const {
    QWidget* w = Control(id);
    if (!w) return {};
    if (auto* label = qobject_cast<QLabel*>(w)) return S(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return S(edit->text());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return S(plain->toPlainText());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return S(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(w)) return S(group->title());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return S(combo->currentText());
    if (auto* picker = qobject_cast<QDateTimeEdit*>(w)) return S(picker->text());
    return {};
}

void QtPageView::Enable(ControlId id, bool enable) {
    if (QWidget* w = Control(id)) w->setEnabled(enable);
}

bool QtPageView::IsEnabled(ControlId id) const {
    QWidget* w = Control(id);
    // isEnabledTo with the parent checks only the control's own flag. A control disabled only
    // through a disabled ancestor still counts as enabled.
    return w && w->isEnabledTo(w->parentWidget() ? w->parentWidget() : w);
}

void QtPageView::Show(ControlId id, bool show) {
    if (QWidget* w = Control(id)) w->setVisible(show);
}

bool QtPageView::IsShown(ControlId id) const {
    QWidget* w = Control(id);
    // Like IsWindowVisible, this reads the control's own hidden flag.
    return w && !w->isHidden();
}

void QtPageView::SetMasked(ControlId id, bool masked) {
    // Only line edits can be masked; for other controls the call is ignored, and IsMasked reports
    // false for them.
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
        edit->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
}

bool QtPageView::IsMasked(ControlId id) const {
    auto* edit = qobject_cast<QLineEdit*>(Control(id));
    return edit && edit->echoMode() == QLineEdit::Password;
}

void QtPageView::SetReadOnly(ControlId id, bool readOnly) {
    QWidget* w = Control(id);
    // Line edits, plain text edits and address edits can be read-only; other types ignore the
    // call.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setReadOnly(readOnly);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setReadOnly(readOnly);
    else if (auto* ip = qobject_cast<IpAddressEdit*>(w))
        ip->SetReadOnly(readOnly);
}

// --- check boxes and radio buttons

void QtPageView::SetCheck(ControlId id, int state) {
    // Any state other than kChecked or kIndeterminate unchecks the control. For example,
    // kIndeterminate on a two-state box gives Qt::Checked, so GetCheck then returns kChecked.
    QWidget* w = Control(id);
    ProgrammaticChange guard(programmatic_);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // A two-state box has no third state: indeterminate shows checked, as
        // on the platform (Qt would make the box three-state).
        box->setCheckState(state == kChecked         ? Qt::Checked
                           : state == kIndeterminate ? (box->isTristate() ? Qt::PartiallyChecked : Qt::Checked)
                                                     : Qt::Unchecked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        // Unchecking one radio button of an exclusive group needs the group's leave.
        QButtonGroup* group = radio->group();
        // For example, take the checked radio button of an exclusive group and pass kUnchecked:
        // exclusivity is turned off, the button is unchecked and exclusivity comes back, leaving
        // no button of the group checked.
        const bool exclusive = group && group->exclusive();
        if (exclusive && state != kChecked) group->setExclusive(false);
        radio->setChecked(state == kChecked);
        if (exclusive && state != kChecked) group->setExclusive(true);
    }
}

int QtPageView::GetCheck(ControlId id) const {
    QWidget* w = Control(id);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        switch (box->checkState()) {
            case Qt::Checked:
                return kChecked;
            case Qt::PartiallyChecked:
                return kIndeterminate;
            default:
                return kUnchecked;
        }
    }
    // Radio buttons have only two states. Other widget types report unchecked.
    if (auto* radio = qobject_cast<QRadioButton*>(w)) return radio->isChecked() ? kChecked : kUnchecked;
    return kUnchecked;
}

// --- combo boxes

void QtPageView::ResetCombo(ControlId id) {
    // Leaves the combo with no entries and no selection, so ComboSelection returns -1. The guard
    // is held throughout.
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        combo->clear();
        combo->setCurrentIndex(-1);
    }
}

int QtPageView::AddComboEntry(ControlId id, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo) return -1;
    ProgrammaticChange guard(programmatic_);
    // Adding to an empty combo can make Qt select the new entry. The saved index is put back, so
    // the selection does not change: for example, -1 stays -1 instead of becoming 0. The entry is
    // appended, so its index is count - 1.
    const int selection = combo->currentIndex();
    combo->addItem(Q(text));
    combo->setCurrentIndex(selection);  // adding never selects
    return combo->count() - 1;
}

int QtPageView::ComboCount(ControlId id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo ? combo->count() : 0;
}

std::string QtPageView::ComboEntry(ControlId id, int index) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    if (!combo || index < 0 || index >= combo->count()) return {};
    return S(combo->itemText(index));
}

void QtPageView::SetComboSelection(ControlId id, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        // An out-of-range index clears the selection instead of being ignored.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

int QtPageView::ComboSelection(ControlId id) const {
    auto* combo = qobject_cast<QComboBox*>(Control(id));
    return combo ? combo->currentIndex() : -1;
}

// --- lists

void QtPageView::InsertListColumn(ControlId id, int column, const std::string& header, int width) {
    // The position is clamped to 0..count: for example, column 7 of a three-column list becomes 3
    // and appends. The headers and the old widths are saved and put back, because the column count
    // and the header labels are rebuilt.
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return;
    const int count = list->columnCount();
    column = std::clamp(column, 0, count);
    QStringList headers;
    for (int c = 0; c < count; ++c) headers << list->headerItem()->text(c);
    headers.insert(column, Q(header));
    // Cells right of the new column move one to the right.
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        // The cells are copied from the right end leftwards so that none is overwritten before it
        // moves. With count 3 and column 1, c3 takes c2 and c2 takes c1, then c1 is cleared. Only
        // top-level rows are moved.
        for (int c = count; c > column; --c) item->setText(c, item->text(c - 1));
        item->setText(column, QString());
    }
    std::vector<int> widths;
    for (int c = 0; c < count; ++c) widths.push_back(list->columnWidth(c));
    list->setColumnCount(count + 1);
    list->setHeaderLabels(headers);
    // w steps through the saved widths and skips the new column. Widths [a,b,c] with an insert at
    // 1 give columns 0, 2 and 3 the widths a, b and c.
    for (int c = 0, w = 0; c <= count; ++c)
        if (c != column) list->setColumnWidth(c, widths[w++]);
    SetListColumnWidth(id, column, width);
}

int QtPageView::ListColumnCount(ControlId id) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    return list ? list->columnCount() : 0;
}

void QtPageView::SetListColumnText(ControlId id, int column, const std::string& header) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return;
    list->headerItem()->setText(column, Q(header));
}

std::string QtPageView::ListColumnText(ControlId id, int column) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return {};
    return S(list->headerItem()->text(column));
}

void QtPageView::SetListColumnWidth(ControlId id, int column, int width) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return;
    // The width comes from the header text. For the last column the result is the space left in
    // the viewport, but never less than the header needs: viewport 400, other columns 250 and
    // header 60 give 150. A negative width is stored as 0.
    if (width == kListAutoSizeUseHeader) {
        width = HeaderWidth(list, list->headerItem()->text(column));
        // The last column fills what is left of the list, as the platform's does.
        if (column == list->columnCount() - 1) {
            int others = 0;
            for (int c = 0; c < column; ++c) others += list->columnWidth(c);
            width = std::max(width, list->viewport()->width() - others);
        }
    }
    list->setColumnWidth(column, std::max(0, width));
}

int QtPageView::ListColumnWidth(ControlId id, int column) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || column < 0 || column >= list->columnCount()) return 0;
    return list->columnWidth(column);
}

void QtPageView::DeleteAllListRows(ControlId id) {
    if (auto* list = qobject_cast<QTreeWidget*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        // clear deletes every row, and the selection change it raises is suppressed.
        list->clear();
    }
}

void QtPageView::DeleteListRow(ControlId id, int row) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || row < 0 || row >= list->topLevelItemCount()) return;
    ProgrammaticChange guard(programmatic_);
    // takeTopLevelItem only detaches the row, so it is deleted here.
    delete list->takeTopLevelItem(row);
}

int QtPageView::InsertListRow(ControlId id, int row, const std::string& firstColumn) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return -1;
    ProgrammaticChange guard(programmatic_);
    // The row is clamped: a negative row inserts at the top, and one past the end appends. The
    // actual row is returned. The new row has text only in column 0.
    row = std::clamp(row, 0, list->topLevelItemCount());
    auto* item = new QTreeWidgetItem;
    item->setText(0, Q(firstColumn));
    list->insertTopLevelItem(row, item);
    return row;
}

void QtPageView::SetListItemText(ControlId id, int row, int column, const std::string& text) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    // The column is not checked against the column count. The tooltip repeats the text so that a
    // cut-off cell can be read in full.
    if (!list || row < 0 || row >= list->topLevelItemCount() || column < 0) return;
    QTreeWidgetItem* item = list->topLevelItem(row);
    item->setText(column, Q(text));
    item->setToolTip(column, Q(text));
}

std::string QtPageView::ListItemText(ControlId id, int row, int column) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list || row < 0 || row >= list->topLevelItemCount()) return {};
    return S(list->topLevelItem(row)->text(column));
}

int QtPageView::ListRowCount(ControlId id) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    return list ? list->topLevelItemCount() : 0;
}

int QtPageView::ListSelection(ControlId id) const {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return -1;
    const auto selected = list->selectedItems();
    // The row of the first selected item, or -1 when nothing is selected.
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

void QtPageView::SetListSelection(ControlId id, int row) {
    auto* list = qobject_cast<QTreeWidget*>(Control(id));
    if (!list) return;
    ProgrammaticChange guard(programmatic_);
    list->clearSelection();
    // topLevelItem gives null for an out-of-range row, so such a row simply leaves the selection
    // empty.
    if (QTreeWidgetItem* item = list->topLevelItem(row)) item->setSelected(true);
}

void QtPageView::ScrollListToEnd(ControlId id) {
    if (auto* list = qobject_cast<QTreeWidget*>(Control(id))) list->scrollToBottom();
}

// --- addresses, dates, pictures, tabs

void QtPageView::SetAddress(ControlId id, uint32_t address) {
    // The address methods forward to IpAddressEdit. Without such a control, Address returns 0 and
    // IsAddressBlank returns true.
    if (auto* ip = qobject_cast<IpAddressEdit*>(Control(id))) ip->SetAddress(address);
}

uint32_t QtPageView::Address(ControlId id) const {
    auto* ip = qobject_cast<IpAddressEdit*>(Control(id));
    return ip ? ip->Address() : 0;
}

void QtPageView::ClearAddress(ControlId id) {
    if (auto* ip = qobject_cast<IpAddressEdit*>(Control(id))) ip->Clear();
}

bool QtPageView::IsAddressBlank(ControlId id) const {
    auto* ip = qobject_cast<IpAddressEdit*>(Control(id));
    return !ip || ip->IsBlank();
}

void QtPageView::SetDateTime(ControlId id, const DateTime& v) {
    if (auto* picker = qobject_cast<QDateTimeEdit*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        // The picker is set from the separate date and time fields of DateTime; the guard keeps
        // dateTimeChanged from notifying.
        picker->setDateTime(QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second)));
    }
}

DateTime QtPageView::GetDateTime(ControlId id) const {
    auto* picker = qobject_cast<QDateTimeEdit*>(Control(id));
    if (!picker) return {};
    const QDateTime t = picker->dateTime();
    // Qt counts Monday as 1 and Sunday as 7; % 7 turns Sunday into 0 and leaves Monday to Saturday
    // as 1 to 6.
    return DateTime{t.date().year(),   t.date().month(),  t.date().day(),          t.time().hour(),
                    t.time().minute(), t.time().second(), t.date().dayOfWeek() % 7};
}

void QtPageView::SetDateTimeFormat(ControlId id, const std::string& format) {
    if (auto* picker = qobject_cast<QDateTimeEdit*>(Control(id))) picker->setDisplayFormat(Q(format));
}

void QtPageView::SetProgress(ControlId id, int value, int maximum) {
    if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) {
        // The maximum is at least 1, and the value is clamped into 0..maximum. SetProgress(id,
        // 150, 100) shows 100; SetProgress(id, 5, 0) gives maximum 1 and value 1.
        bar->setMaximum(std::max(1, maximum));
        bar->setValue(std::clamp(value, 0, std::max(1, maximum)));
    }
}

int QtPageView::ProgressValue(ControlId id) const {
    auto* bar = qobject_cast<QProgressBar*>(Control(id));
    return bar ? bar->value() : 0;
}

void QtPageView::SetImage(ControlId id, int imageId) {
    QWidget* w = Control(id);
    // The new id is stored before the widget is updated, so Image reports it even for a widget of
    // neither type below.
    if (!w || !images_.count(id)) return;  // pictures and image buttons only
    images_[id] = imageId;
    if (auto* button = qobject_cast<ImageButtonWidget*>(w))
        button->SetImage(imageId);
    else if (auto* picture = dynamic_cast<PictureLabel*>(w))
        picture->SetImage(imageId);
}

int QtPageView::Image(ControlId id) const {
    auto it = images_.find(id);
    // 0 for controls that have no image.
    return it == images_.end() ? 0 : it->second;
}

bool QtPageView::LoadPicture(ControlId id, const std::string& path) {
    // False both when the control is not a CPictureEx and when Load fails.
    auto* picture = qobject_cast<CPictureEx*>(Control(id));
    return picture && picture->Load(Q(path));
}

void QtPageView::DrawPicture(ControlId id) {
    if (auto* picture = qobject_cast<CPictureEx*>(Control(id))) picture->Draw();
}

void QtPageView::StopPicture(ControlId id) {
    if (auto* picture = qobject_cast<CPictureEx*>(Control(id))) picture->Stop();
}

int QtPageView::AddTab(ControlId id, const std::string& text) {
    auto* tabs = qobject_cast<QTabBar*>(Control(id));
    if (!tabs) return -1;
    ProgrammaticChange guard(programmatic_);
    const int index = tabs->addTab(Q(text));
    // A hidden tab bar does not tell its layout that it now has a height.
    tabs->updateGeometry();
    return index;
}

int QtPageView::TabSelection(ControlId id) const {
    auto* tabs = qobject_cast<QTabBar*>(Control(id));
    return tabs ? tabs->currentIndex() : -1;
}

void QtPageView::SetTabSelection(ControlId id, int index) {
    if (auto* tabs = qobject_cast<QTabBar*>(Control(id))) {
        ProgrammaticChange guard(programmatic_);
        tabs->setCurrentIndex(index);
    }
}

// --- timers, menu, message boxes

void QtPageView::SetTimer(int timerId, unsigned periodMs) {
    // On first use the reference creates a null map entry. A timer is made once per id and
    // parented to the view, which deletes it with the view. Calling SetTimer again restarts the
    // countdown with the new period.
    QTimer*& timer = timers_[timerId];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timerId] { page_->OnTimer(timerId); });
    }
    timer->start(static_cast<int>(periodMs));
}

void QtPageView::KillTimer(int timerId) {
    auto it = timers_.find(timerId);
    // The timer is only stopped; it stays in timers_ and is reused by a later SetTimer.
    if (it != timers_.end()) it->second->stop();
}

void QtPageView::SetSystemMenu(const std::vector<MenuEntry>& entries) {
    // The action map is cleared before the old menu is replaced, because its actions die with the
    // old menu. The new menu has no parent and is owned by menu_.
    menuActions_.clear();
    menu_ = std::make_unique<QMenu>();
    menu_->setFont(units_.Font());
    AddMenuEntries(menu_.get(), entries);
}

// Recurses into submenus. A submenu's own action is recorded only when its command is nonzero, so
// it can be renamed with SetMenuText. A leaf is checkable only when it starts checked;
// SetMenuCheck can make it checkable later. An entry whose command repeats replaces the earlier
// action in menuActions_.
void QtPageView::AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            menu->addSeparator();
            continue;
        }
        if (!e.submenu.empty()) {
            QMenu* sub = menu->addMenu(Q(e.text));
            if (e.command) menuActions_[e.command] = sub->menuAction();
            AddMenuEntries(sub, e.submenu);
            continue;
        }
        QAction* action = menu->addAction(Q(e.text));
        action->setCheckable(e.checked);
        action->setChecked(e.checked);
        const int command = e.command;
        connect(action, &QAction::triggered, this, [this, command] { RunSysCommand(command); });
        menuActions_[command] = action;
    }
}

void QtPageView::SetMenuText(int command, const std::string& text) {
    auto it = menuActions_.find(command);
    if (it != menuActions_.end()) it->second->setText(Q(text));
}

void QtPageView::SetMenuCheck(int command, bool checked) {
    auto it = menuActions_.find(command);
    if (it == menuActions_.end()) return;
    it->second->setCheckable(true);  // an entry with a mark
    it->second->setChecked(checked);
}

void QtPageView::RunSysCommand(int command) {
    // A checkable action unchecks itself on a click; the presenter decides the marks.
    if (auto it = menuActions_.find(command); it != menuActions_.end() && it->second->isCheckable())
        it->second->setChecked(!it->second->isChecked());
    // When the presenter returns false, the command falls back to sysFallback_, if one is set.
    if (page_->OnSysCommand(command)) return;
    if (sysFallback_) sysFallback_(command);
}

int QtPageView::MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                           MessageIcon icon) {
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            qicon = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            qicon = QMessageBox::Warning;
            break;
        case MessageIcon::Error:
            qicon = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            qicon = QMessageBox::Question;
            break;
        case MessageIcon::None:
            break;
    }
    // The DefaultNo and DefaultCancel variants have the same buttons as YesNo and OkCancel; only
    // their default button differs, and it is set after the box is made.
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    switch (buttons) {
        case MessageButtons::Ok:
            standard = QMessageBox::Ok;
            break;
        case MessageButtons::OkCancel:
            standard = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo:
            standard = QMessageBox::Yes | QMessageBox::No;
            break;
        case MessageButtons::YesNoCancel:
            standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
        case MessageButtons::RetryCancel:
            standard = QMessageBox::Retry | QMessageBox::Cancel;
            break;
        case MessageButtons::YesNoDefaultNo:
            standard = QMessageBox::Yes | QMessageBox::No;
            break;
        case MessageButtons::OkCancelDefaultCancel:
            standard = QMessageBox::Ok | QMessageBox::Cancel;
            break;
    }
    // An empty caption uses kApplicationTitle. The box is parented to the top-level window that
    // contains window_, or to none.
    QMessageBox box(qicon, Q(caption.empty() ? kApplicationTitle : caption), Q(text), standard,
                    window_ ? window_->window() : nullptr);
    box.setFont(units_.Font());
    if (buttons == MessageButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
    if (buttons == MessageButtons::OkCancelDefaultCancel) box.setDefaultButton(QMessageBox::Cancel);
    // Any result not listed, Cancel included, gives kIdCancel.
    switch (box.exec()) {
        case QMessageBox::Ok:
            return kIdOk;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        case QMessageBox::Retry:
            return kIdRetry;
        default:
            return kIdCancel;
    }
}

}  // namespace kelvora
