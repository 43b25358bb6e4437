#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/TarnDataLog.h"
#include "pages/contract/ModalRunner.h"
#include "pages/contract/PageContext.h"
#include "pages/contract/PageHost.h"
#include "pages/contract/PageLayout.h"
#include "pages/contract/PageMessages.h"
#include "pages/contract/PageView.h"
#include "record/event_pair.h"

namespace kelvora {

// A number field the user types into, for Page::ReadTypedWhole and
// ReadTypedDecimal: the range of what the value travels in (or the page's
// own narrower range), and how a refusal names the field.
struct NumberField {
    const char* labelKey;  // the field's label, named by the common refusal
    double min, max;
    // A message of the field's own that names it (a range message); shown
    // instead of the common refusal when given.
    const char* refusalKey = nullptr;
};

// Base of every presenter: a hosted page or a modal dialog. It holds the
// page's members and handlers; its window is a PageView built from Layout().
//
// A page registers its handlers and bindings in its constructor:
//     OnClick(1132, [this] { OnSetAddresses(); });
//     BindText(1074, &capacityText_);
// and declares its timers with View().SetTimer(id, periodMs), usually at the
// end of OnInitDialog; each tick calls OnTimer(id).
class Page : public PageWindow {
public:
    Page(PageContext& context, int templateId);
    ~Page() override;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    int TemplateId() const { return templateId_; }
    PageContext& Context() const { return context_; }

    // The page's controls (its template).
    virtual PageLayout Layout() const = 0;

    // --- called by the view's owner (PageHost, ModalRunner, tests)
    void AttachView(PageView* view) { view_ = view; }
    bool HasView() const { return view_ != nullptr; }
    // Expires when the page is destroyed, so a view that may outlive its
    // page knows not to detach itself from it.
    std::weak_ptr<const int> LifetimeToken() const { return lifetime_; }
    PageView& View() const;

    // Once, after the view is attached.
    virtual void OnInitDialog() {}
    // Relabels the page's controls from the language file.
    virtual void ApplyLanguage() {}
    // After the page was shown or hidden by ShowWindow.
    virtual void OnShowWindow(bool /*show*/) {}
    virtual void OnTimer(int /*timerId*/) {}
    // Escape pressed: true when the page swallowed it. By default a modal
    // dialog ends with Cancel.
    virtual bool OnEscape();
    // A command of the window's system menu: true when handled, otherwise the
    // window's default handling applies.
    virtual bool OnSysCommand(int /*command*/) { return false; }

    // A control's notification: runs the handler registered for it. An
    // unhandled click on button 1 or 2 runs OnOK or OnCancel.
    void OnCommand(ControlId id, Notify notify);
    // Messages 1224-1229 from other pages: runs the registered handler; 0 when none.
    long OnPageMessage(int message, uintptr_t wParam, intptr_t lParam) override;

    // Moves the bound values: toMembers reads the controls into the members,
    // otherwise the members are written into the controls. False without a view.
    bool UpdateData(bool toMembers = true);
    // Shows or hides the whole page, then tells it through OnShowWindow when
    // its visibility changed.
    void ShowWindow(bool show);

protected:
    void OnClick(ControlId id, std::function<void()> handler) { On(id, Notify::Clicked, std::move(handler)); }
    void On(ControlId id, Notify notify, std::function<void()> handler);
    void OnMessage(int message, std::function<long(uintptr_t, intptr_t)> handler);

    void BindText(ControlId id, std::string* member);
    void BindCheck(ControlId id, int* member);
    void BindComboSelection(ControlId id, int* member);

    // Default handlers of the buttons 1 and 2 (and Enter / Escape) of a modal dialog.
    virtual void OnOK();
    virtual void OnCancel();

    // --- the shell (texts, language, event log)
    // LookupString of the current language file: "Not found" when missing.
    std::string Text(const std::string& key) const;
    bool LanguageIsChinese() const;
    // LogEvent of the pair, then RefreshEventList of the main window.
    void LogEventPair(const std::string& english, const std::string& chinese);
    void LogEventPair(const EventPair& pair) { LogEventPair(pair.english, pair.chinese); }
    // The outcome of one request: the success pair for result 0, the failure
    // pair otherwise. True on success.
    bool LogOutcome(int result, const EventPair& success, const EventPair& failure);
    TarnDataLog& Session() const { return *context_.session; }
    // The pages reached by messages 1224-1229.
    const PageWindows& Windows() const { return context_.windows; }

    // --- the page kit
    // Sets each control of the page's layout that carries a language key to
    // the text of that key, in layout order.
    void RelabelControls();
    // A message box with OK and the application title: the text of a
    // language key, or a fixed text.
    void ShowMessageByKey(const std::string& key);
    void ShowMessageText(const std::string& text);
    // Asks before a write that changes how the logger is reached, wipes its
    // setup or acts on the plant at once: Yes and No, No the default. The
    // question names what will change, in the chosen language. True on Yes
    // only; the caller then sends, otherwise it sends and logs nothing.
    bool Confirm(const std::string& english, const std::string& chinese);
    bool Checked(ControlId id) const { return View().GetCheck(id) == kChecked; }
    void SetChecked(ControlId id, bool on) { View().SetCheck(id, on ? kChecked : kUnchecked); }

    // True when `group` is one of the restored `groups` (OnGroupsRestored).
    static bool Restored(const std::vector<std::string>& groups, const char* group);

    // The value typed into a number field, or nothing after a message box
    // naming the field: a text that is not a number (NumberReader.h), or
    // one outside [field.min, field.max], is refused and the caller sends
    // nothing.
    std::optional<int64_t> ReadTypedWhole(const std::string& text, const NumberField& field);
    std::optional<double> ReadTypedDecimal(const std::string& text, const NumberField& field);
    // The text of a label's key as a message names its field: without the
    // colon it carries on the page.
    std::string FieldNameOf(const char* labelKey) const;
    // The message of `messageKey` with its "%s" standing for `names` (put
    // in front when the text has no "%s").
    void ShowMessageNaming(const char* messageKey, const std::string& names);

private:
    void RefuseTypedNumber(const NumberField& field);

    enum class BindingKind { Text, Check, ComboSelection };
    struct Binding {
        ControlId id;
        BindingKind kind;
        void* member;
    };

    PageContext& context_;
    int templateId_;
    PageView* view_ = nullptr;
    std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
    std::map<std::pair<ControlId, Notify>, std::function<void()>> commands_;
    std::map<int, std::function<long(uintptr_t, intptr_t)>> messages_;
    std::vector<Binding> bindings_;
};

}  // namespace kelvora
