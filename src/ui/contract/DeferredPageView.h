#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "pages/contract/Page.h"

class QTimer;

namespace kelvora {

class QtPageView;

// The view of a hosted page until its widgets are needed: the presenter and
// its timers run from the start, but the widgets are made when the page is
// first shown, when something asks a control for its state, or when
// Build() is called. Until then the presenter's changes are kept (a later
// change to the same thing replaces an earlier one, clearing a list or a
// combo box drops what was added to it) and played into the widgets once
// they exist; the timers then move to the real view, which the page talks
// to from then on.
class DeferredPageView : public QObject, public PageView {
    Q_OBJECT
public:
    // `build` makes the real view (QtPageView attaches itself to the page).
    // `window` is the page's place, or null for a page on another page's
    // tabs whose place is made with its host's widgets.
    DeferredPageView(Page& page, QWidget* window, std::function<QtPageView*()> build);
    ~DeferredPageView() override;

    QtPageView* Build();
    QtPageView* Built() const { return real_; }
    Page& Presenter() const { return *page_; }
    // A page on this page's tabs: built right after this one.
    void AddDependent(DeferredPageView* page) { dependents_.push_back(page); }

    // --- PageView
    void SetTitle(const std::string& title) override;
    std::string Title() const override;
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void SetFocus(ControlId id) override;
    void Repaint() override {}
    void EndDialog(int result) override;
    bool HasControl(ControlId id) const override;
    void SetText(ControlId id, const std::string& text) override;
    std::string GetText(ControlId id) const override;
    void Enable(ControlId id, bool enable) override;
    bool IsEnabled(ControlId id) const override;
    void Show(ControlId id, bool show) override;
    bool IsShown(ControlId id) const override;
    void SetReadOnly(ControlId id, bool readOnly) override;
    void SetMasked(ControlId id, bool masked) override;
    bool IsMasked(ControlId id) const override;
    void SetCheck(ControlId id, int state) override;
    int GetCheck(ControlId id) const override;
    void ResetCombo(ControlId id) override;
    int AddComboEntry(ControlId id, const std::string& text) override;
    int ComboCount(ControlId id) const override;
    std::string ComboEntry(ControlId id, int index) const override;
    void SetComboSelection(ControlId id, int index) override;
    int ComboSelection(ControlId id) const override;
    void InsertListColumn(ControlId id, int column, const std::string& header, int width) override;
    int ListColumnCount(ControlId id) const override;
    void SetListColumnText(ControlId id, int column, const std::string& header) override;
    std::string ListColumnText(ControlId id, int column) const override;
    void SetListColumnWidth(ControlId id, int column, int width) override;
    int ListColumnWidth(ControlId id, int column) const override;
    void DeleteAllListRows(ControlId id) override;
    void DeleteListRow(ControlId id, int row) override;
    int InsertListRow(ControlId id, int row, const std::string& firstColumn) override;
    void SetListItemText(ControlId id, int row, int column, const std::string& text) override;
    std::string ListItemText(ControlId id, int row, int column) const override;
    int ListRowCount(ControlId id) const override;
    int ListSelection(ControlId id) const override;
    void SetListSelection(ControlId id, int row) override;
    void ScrollListToEnd(ControlId id) override;
    void SetAddress(ControlId id, uint32_t address) override;
    uint32_t Address(ControlId id) const override;
    void ClearAddress(ControlId id) override;
    bool IsAddressBlank(ControlId id) const override;
    void SetDateTime(ControlId id, const DateTime& value) override;
    DateTime GetDateTime(ControlId id) const override;
    void SetDateTimeFormat(ControlId id, const std::string& format) override;
    void SetProgress(ControlId id, int value, int maximum) override;
    int ProgressValue(ControlId id) const override;
    void SetImage(ControlId id, int imageId) override;
    int Image(ControlId id) const override;
    bool LoadPicture(ControlId id, const std::string& path) override;
    void DrawPicture(ControlId id) override;
    void StopPicture(ControlId id) override;
    int AddTab(ControlId id, const std::string& text) override;
    int TabSelection(ControlId id) const override;
    void SetTabSelection(ControlId id, int index) override;
    void SetTimer(int timerId, unsigned periodMs) override;
    void KillTimer(int timerId) override;
    void SetSystemMenu(const std::vector<MenuEntry>& entries) override;
    void SetMenuText(int command, const std::string& text) override;
    void SetMenuCheck(int command, bool checked) override;
    int MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                   MessageIcon icon) override;

private:
    // What a kept change sets: a later change with the same key replaces it.
    enum class Kind {
        Text,
        Enabled,
        Shown,
        ReadOnly,
        Masked,
        Check,
        Address,
        DateTime,
        DateFormat,
        Progress,
        Image,
        ComboSelection,
        ComboEntry,
        ListSelection,
        Row,
        ColumnText,
        ColumnWidth,
        Window,
        Other,
    };
    struct Change {
        Kind kind;
        ControlId id;
        int part;  // a list column; 0 elsewhere
        std::function<void(PageView&)> apply;
    };
    void Keep(Kind kind, ControlId id, int part, std::function<void(PageView&)> apply);
    // Drops the kept changes of control `id` that one of `kinds` makes.
    void Drop(ControlId id, std::initializer_list<Kind> kinds);
    PageView& Real() const;  // builds
    const ControlSpec* Spec(ControlId id) const;

    Page* page_;
    QPointer<QWidget> window_;
    std::function<QtPageView*()> build_;
    QtPageView* real_ = nullptr;
    bool building_ = false;
    PageLayout layout_;
    std::vector<Change> changes_;
    std::map<ControlId, int> comboCounts_, rowCounts_, tabCounts_;
    std::vector<DeferredPageView*> dependents_;
    bool shown_ = false;  // a page without a place yet: as ShowWindow left it
    std::map<int, std::pair<QTimer*, unsigned>> timers_;
};

}  // namespace kelvora
