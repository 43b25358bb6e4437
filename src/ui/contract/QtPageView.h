/*
 * Declares the Qt page view and the parts its owner uses beyond PageView. The owner constructs the
 * view from a page, a window and a root, and can read Ended and Result to learn how EndDialog
 * finished the page. It can also supply what runs when the presenter leaves a system command
 * unhandled or when a non-dialog window ends, and listen to TitleChanged.
 */
#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "pages/contract/Page.h"
#include "ui/contract/DialogUnits.h"

class QMenu;
class QAction;
class QTimer;

namespace kelvora {

// The Qt implementation of PageView, once for every page: it has the
// widgets of the page's layout made in `root` (WidgetBuilder), keeps them by
// control id, forwards their notifications to the presenter and drives its
// timers with QTimer.
// `window` is what ShowWindow, SetTitle and EndDialog act on: the dialog, or
// the outer widget of a hosted page. The view attaches itself to the page
// and detaches when destroyed.
class QtPageView : public QObject, public PageView {
    Q_OBJECT
public:
    // The page is stored as a pointer and used again in the destructor, so it has to outlive the
    // view.
    QtPageView(Page& page, QWidget* window, QWidget* root, const DialogUnits& units);
    ~QtPageView() override;

    Page& Presenter() const { return *page_; }
    QWidget* Window() const { return window_; }
    QWidget* Root() const { return root_; }
    QWidget* Control(ControlId id) const;
    // Null until SetSystemMenu has been called.
    QMenu* SystemMenu() const { return menu_.get(); }
    // False, with Result at kIdCancel, until EndDialog runs.
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

    // Runs a system-menu command: the presenter first, then `fallback` when
    // the presenter leaves it to the window.
    void RunSysCommand(int command);
    // Called only when OnSysCommand returns false.
    void SetSysCommandFallback(std::function<void(int)> fallback) { sysFallback_ = std::move(fallback); }
    // EndDialog of a window that is not a QDialog (the main window).
    void SetEndDialogHandler(std::function<void(int)> handler) { endHandler_ = std::move(handler); }

    // --- PageView
    void SetTitle(const std::string& title) override;
    std::string Title() const override;
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void SetFocus(ControlId id) override;
    void Repaint() override;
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

signals:
    // Emitted by SetTitle, and only when the window still exists.
    void TitleChanged(const QString& title);

private:
    void Connect(const ControlSpec& control, QWidget* widget);
    // The parameter type is qualified because the method's own name hides the Notify type.
    void Notify(ControlId id, kelvora::Notify notify);
    void AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries);

    // Not owned; it must stay valid for the view's lifetime.
    Page* page_;
    // QPointer becomes null once the widget is destroyed, so every use checks it.
    QPointer<QWidget> window_;
    QPointer<QWidget> root_;
    DialogUnits units_;
    // QPointers as well, so a destroyed control reads as absent.
    std::map<ControlId, QPointer<QWidget>> controls_;
    // Holds entries only for image buttons and pictures.
    std::map<ControlId, int> images_;
    // The timers are parented to the view and deleted by Qt with it; entries stay after KillTimer.
    std::map<int, QTimer*> timers_;
    std::unique_ptr<QMenu> menu_;
    // Raw pointers into menu_, valid only until the next SetSystemMenu.
    std::map<int, QAction*> menuActions_;
    std::function<void(int)> sysFallback_, endHandler_;
    int programmatic_ = 0;  // >0 while the presenter changes a control
    bool ended_ = false;
    int result_ = kIdCancel;
};

}  // namespace kelvora
