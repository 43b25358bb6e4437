// The presenter's road to the shell: texts, language and the event log.
#include <algorithm>

#include "app/AppContext.h"
#include "i18n/language.h"
#include "pages/contract/Page.h"
#include "record/NumberReader.h"

namespace kelvora {

// Without an application context, every key yields i18n::kNotFound rather than an empty string.
std::string Page::Text(const std::string& key) const {
    return context_.app ? context_.app->LookupString(key) : std::string(i18n::kNotFound);
}

// An exact comparison with the language name; without an application context the answer is
// English.
bool Page::LanguageIsChinese() const { return context_.app && context_.app->currentLanguage() == "Chinese"; }

// Nothing is logged without an application. After logging, the main window's event list is
// refreshed when there is one, otherwise the application's.
void LogEventPair(PageContext& context, const std::string& english, const std::string& chinese) {
    if (!context.app) return;
    context.app->LogEvent(english, chinese);
    if (context.mainWindow)
        context.mainWindow->RefreshEventList();
    else
        context.app->RefreshEventList();
}

void Page::LogEventPair(const std::string& english, const std::string& chinese) {
    kelvora::LogEventPair(context_, english, chinese);
}

// A result of 0 counts as success; any other value logs the failure pair. The return value agrees
// with the pair that was logged.
bool Page::LogOutcome(int result, const EventPair& success, const EventPair& failure) {
    LogEventPair(result == 0 ? success : failure);
    return result == 0;
}

void Page::RelabelControls() {
    // The layout is a value: it lives while its controls are walked.
    const PageLayout layout = Layout();
    // Only controls with a language key are relabelled; the others keep their template caption.
    for (const ControlSpec* c : layout.AllControls())
        if (!c->languageKey.empty()) View().SetText(c->id, Text(c->languageKey));
}

void Page::ShowMessageByKey(const std::string& key) { ShowMessageText(Text(key)); }

void Page::ShowMessageText(const std::string& text) { View().MessageBox(text, kApplicationTitle, MessageButtons::Ok); }

// An exact string match against the group names that the restore reported.
bool Page::Restored(const std::vector<std::string>& groups, const char* group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

bool Page::Confirm(const std::string& english, const std::string& chinese) {
    // Only Yes returns true. No is the default button, so Enter, or closing the box, answers no.
    return View().MessageBox(LanguageIsChinese() ? chinese : english, kApplicationTitle, MessageButtons::YesNoDefaultNo,
                             MessageIcon::Question) == kIdYes;
}

namespace {

// The field's label as the refusal names it: without the colon it carries
// on the page.
std::string FieldName(std::string label) {
    // The full-width colon is checked before the ASCII one, and each only once. So "Port:："
    // becomes "Port", but "Port：:" keeps its full-width colon. The result is then trimmed of
    // blanks.
    for (const char* colon : {"：", ":"}) {
        const std::string c = colon;
        if (label.size() >= c.size() && label.compare(label.size() - c.size(), c.size(), c) == 0)
            label.resize(label.size() - c.size());
    }
    return TrimBlanks(label);
}

}  // namespace

std::string Page::FieldNameOf(const char* labelKey) const { return FieldName(Text(labelKey)); }

// Both a text that does not parse and a value outside min..max (inclusive, compared as doubles)
// show the refusal and yield nullopt. For example, with the range 1..247, "300" is refused.
std::optional<int64_t> Page::ReadTypedWhole(const std::string& text, const NumberField& field) {
    const std::optional<int64_t> value = ReadWholeNumber(text);
    if (value && static_cast<double>(*value) >= field.min && static_cast<double>(*value) <= field.max) return value;
    RefuseTypedNumber(field);
    return std::nullopt;
}

// The same rule as ReadTypedWhole: an unreadable or out-of-range value is refused and yields
// nullopt.
std::optional<double> Page::ReadTypedDecimal(const std::string& text, const NumberField& field) {
    const std::optional<double> value = ReadDecimalNumber(text);
    if (value && *value >= field.min && *value <= field.max) return value;
    RefuseTypedNumber(field);
    return std::nullopt;
}

void Page::RefuseTypedNumber(const NumberField& field) {
    // A field with its own refusal message shows only that. Otherwise the generic message names
    // the field by its label.
    if (field.refusalKey) return ShowMessageByKey(field.refusalKey);
    ShowMessageNaming("MSG_NUMBER_REFUSED", FieldNameOf(field.labelKey));
}

void Page::ShowMessageNaming(const char* messageKey, const std::string& names) {
    // Replaced as text, never given to printf.
    std::string message = Text(messageKey);
    // Only the first %s is replaced. A message without one gets the names as a prefix, so "Port"
    // and "out of range" give "Port: out of range".
    const size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, names);
    else
        message = names + ": " + message;
    ShowMessageText(message);
}

}  // namespace kelvora
