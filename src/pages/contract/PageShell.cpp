// The presenter's road to the shell: texts, language and the event log.
#include "app/AppContext.h"
#include "i18n/language.h"
#include "pages/contract/Page.h"

namespace kelvora {

std::string Page::Text(const std::string& key) const {
    return context_.app ? context_.app->LookupString(key) : std::string(i18n::kNotFound);
}

bool Page::LanguageIsChinese() const { return context_.app && context_.app->currentLanguage() == "Chinese"; }

void Page::LogEventPair(const std::string& english, const std::string& chinese) {
    if (!context_.app) return;
    context_.app->LogEvent(english, chinese);
    if (context_.mainWindow)
        context_.mainWindow->RefreshEventList();
    else
        context_.app->RefreshEventList();
}

}  // namespace kelvora
