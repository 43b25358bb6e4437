/*
 * A do-nothing PageView shared by every page that has no view attached. Page::View hands it out,
 * so presenter code can call its view before the window exists or after it is gone without
 * checking first. Every setter is a no-op, and every query gives the empty answer: empty text,
 * false, a count of 0, an index of -1, or Cancel.
 */
#pragma once
#include "pages/contract/PageView.h"

namespace kelvora {

// The view of a page that has none (yet, or any more): every call is
// ignored and every query answers empty. Messages from other pages can
// reach a presenter before its window exists.
class NullPageView final : public PageView {
public:
    // One instance for the whole program, built on first use in Page.cpp.
    static NullPageView& Instance();

    void SetTitle(const std::string&) override {}
    std::string Title() const override { return {}; }
    void ShowWindow(bool) override {}
    // Not visible, so Page::ShowWindow sees any ShowWindow(true) as a change and calls
    // OnShowWindow.
    bool IsWindowVisible() const override { return false; }
    void SetFocus(ControlId) override {}
    void Repaint() override {}
    void EndDialog(int) override {}
    // No control exists, so code guarded by HasControl does nothing.
    bool HasControl(ControlId) const override { return false; }
    void SetText(ControlId, const std::string&) override {}
    std::string GetText(ControlId) const override { return {}; }
    void Enable(ControlId, bool) override {}
    bool IsEnabled(ControlId) const override { return false; }
    void Show(ControlId, bool) override {}
    bool IsShown(ControlId) const override { return false; }
    void SetReadOnly(ControlId, bool) override {}
    void SetMasked(ControlId, bool) override {}
    bool IsMasked(ControlId) const override { return false; }
    void SetCheck(ControlId, int) override {}
    // kUnchecked, so Page::Checked reads false for every control.
    int GetCheck(ControlId) const override { return kUnchecked; }
    void ResetCombo(ControlId) override {}
    // Adds and inserts that return an index answer -1, the same value the selection queries give
    // for "nothing selected".
    int AddComboEntry(ControlId, const std::string&) override { return -1; }
    int ComboCount(ControlId) const override { return 0; }
    std::string ComboEntry(ControlId, int) const override { return {}; }
    void SetComboSelection(ControlId, int) override {}
    int ComboSelection(ControlId) const override { return -1; }
    void InsertListColumn(ControlId, int, const std::string&, int) override {}
    int ListColumnCount(ControlId) const override { return 0; }
    void SetListColumnText(ControlId, int, const std::string&) override {}
    std::string ListColumnText(ControlId, int) const override { return {}; }
    void SetListColumnWidth(ControlId, int, int) override {}
    int ListColumnWidth(ControlId, int) const override { return 0; }
    void DeleteAllListRows(ControlId) override {}
    void DeleteListRow(ControlId, int) override {}
    int InsertListRow(ControlId, int, const std::string&) override { return -1; }
    void SetListItemText(ControlId, int, int, const std::string&) override {}
    std::string ListItemText(ControlId, int, int) const override { return {}; }
    int ListRowCount(ControlId) const override { return 0; }
    int ListSelection(ControlId) const override { return -1; }
    void SetListSelection(ControlId, int) override {}
    void ScrollListToEnd(ControlId) override {}
    void SetAddress(ControlId, uint32_t) override {}
    uint32_t Address(ControlId) const override { return 0; }
    void ClearAddress(ControlId) override {}
    // An address control reads as blank, with the value 0.
    bool IsAddressBlank(ControlId) const override { return true; }
    void SetDateTime(ControlId, const DateTime&) override {}
    DateTime GetDateTime(ControlId) const override { return {}; }
    void SetDateTimeFormat(ControlId, const std::string&) override {}
    void SetProgress(ControlId, int, int) override {}
    int ProgressValue(ControlId) const override { return 0; }
    void SetImage(ControlId, int) override {}
    int Image(ControlId) const override { return 0; }
    // Loading a picture fails, so callers see no picture to draw.
    bool LoadPicture(ControlId, const std::string&) override { return false; }
    void DrawPicture(ControlId) override {}
    void StopPicture(ControlId) override {}
    int AddTab(ControlId, const std::string&) override { return -1; }
    int TabSelection(ControlId) const override { return -1; }
    void SetTabSelection(ControlId, int) override {}
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    void SetSystemMenu(const std::vector<MenuEntry>&) override {}
    void SetMenuText(int, const std::string&) override {}
    void SetMenuCheck(int, bool) override {}
    // A message box answers as if it had been cancelled: never OK or Yes.
    int MessageBox(const std::string&, const std::string&, MessageButtons, MessageIcon) override { return kIdCancel; }
};

}  // namespace kelvora
