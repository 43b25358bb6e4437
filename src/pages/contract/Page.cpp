/*
 * Implements the Page base behaviour: view access that falls back to the null view, and dispatch
 * of control notifications and page messages through the maps the constructor fills with On,
 * OnClick and OnMessage. It also moves bound member values to and from the controls, and provides
 * default OK and Cancel handling. Bindings and handlers work only once a view is attached; before
 * that, calls reach NullPageView and do nothing.
 */
#include "pages/contract/Page.h"

#include "pages/contract/NullPageView.h"

namespace kelvora {

NullPageView& NullPageView::Instance() {
    // A function-local static, built on first use and shared by every page.
    static NullPageView view;
    return view;
}

Page::Page(PageContext& context, int templateId) : context_(context), templateId_(templateId) {}

// Nobody may reach a page through the window table once it is gone.
Page::~Page() { context_.windows.Unregister(this); }

PageView& Page::View() const {
    // view_ is null before AttachView and after the owner detaches the view.
    if (view_) return *view_;
    return NullPageView::Instance();
}

bool Page::OnEscape() {
    OnCancel();
    return true;
}

void Page::OnOK() {
    // The controls are read into the bound members first, so the caller of RunModal finds the
    // final values there.
    UpdateData(true);
    View().EndDialog(kIdOk);
}

void Page::OnCancel() { View().EndDialog(kIdCancel); }

void Page::OnCommand(ControlId id, Notify notify) {
    // Only an exact (control, notification) match runs a handler. Registering a click on kIdOk or
    // kIdCancel replaces the default OnOK or OnCancel.
    auto it = commands_.find({id, notify});
    if (it != commands_.end()) {
        // Copy: a handler may replace its own registration.
        auto handler = it->second;
        handler();
        return;
    }
    // Only clicks fall back to the default buttons; other unhandled notifications are dropped.
    if (notify != Notify::Clicked) return;
    if (id == kIdOk)
        OnOK();
    else if (id == kIdCancel)
        OnCancel();
}

long Page::OnPageMessage(int message, uintptr_t wParam, intptr_t lParam) {
    auto it = messages_.find(message);
    if (it == messages_.end()) return 0;
    // Copied before the call, like command handlers, so the handler may replace its own
    // registration.
    auto handler = it->second;
    return handler(wParam, lParam);
}

bool Page::UpdateData(bool toMembers) {
    // Without a view the members stay as they are.
    if (!view_) return false;
    for (const Binding& b : bindings_) {
        switch (b.kind) {
            case BindingKind::Text: {
                // The void pointer is cast back to the type its Bind call recorded; the member
                // must outlive every UpdateData call.
                auto* member = static_cast<std::string*>(b.member);
                if (toMembers)
                    *member = view_->GetText(b.id);
                else
                    view_->SetText(b.id, *member);
                break;
            }
            case BindingKind::Check: {
                auto* member = static_cast<int*>(b.member);
                if (toMembers)
                    *member = view_->GetCheck(b.id);
                else
                    view_->SetCheck(b.id, *member);
                break;
            }
            case BindingKind::ComboSelection: {
                auto* member = static_cast<int*>(b.member);
                if (toMembers)
                    *member = view_->ComboSelection(b.id);
                else
                    view_->SetComboSelection(b.id, *member);
                break;
            }
        }
    }
    return true;
}

void Page::ShowWindow(bool show) {
    // Read before the change. With no view this is always false, so ShowWindow(true) still calls
    // OnShowWindow(true).
    const bool wasVisible = View().IsWindowVisible();
    View().ShowWindow(show);
    // Like the platform, a page hears about a change only.
    if (wasVisible != show) OnShowWindow(show);
}

void Page::On(ControlId id, Notify notify, std::function<void()> handler) {
    // Registering the same control and notification again replaces the earlier handler.
    commands_[{id, notify}] = std::move(handler);
}

void Page::OnMessage(int message, std::function<long(uintptr_t, intptr_t)> handler) {
    messages_[message] = std::move(handler);
}

// Only the pointer is kept; UpdateData dereferences it on every call, in the order the bindings
// were made.
void Page::BindText(ControlId id, std::string* member) { bindings_.push_back({id, BindingKind::Text, member}); }
void Page::BindCheck(ControlId id, int* member) { bindings_.push_back({id, BindingKind::Check, member}); }
void Page::BindComboSelection(ControlId id, int* member) {
    bindings_.push_back({id, BindingKind::ComboSelection, member});
}

}  // namespace kelvora
