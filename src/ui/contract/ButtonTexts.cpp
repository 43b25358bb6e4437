/*
 * Supplies captions for Qt's standard dialog buttons. Qt's English source texts are mapped to
 * string keys, and each key is looked up in the application's current language at call time.
 */
#include "ui/contract/ButtonTexts.h"

#include <cstring>
#include <utility>

#include "app/AppContext.h"
#include "i18n/language.h"

namespace kelvora {

QString ButtonTextTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
    // Qt names its standard buttons in this context (with their mnemonics).
    if (!context || !sourceText || std::strcmp(context, "QPlatformTheme") != 0) return {};
    static constexpr std::pair<const char*, const char*> kKeys[] = {
        {"OK", "IDOK"},  {"Cancel", "IDCANCEL"}, {"&Yes", "IDYES"},
        {"&No", "IDNO"}, {"Retry", "IDRETRY"},   {"Close", "IDC_CLOSE"},
    };
    for (const auto& [source, key] : kKeys) {
        // The match is exact, mnemonic '&' included, so "Yes" without it is not translated.
        if (std::strcmp(sourceText, source) != 0) continue;
        const std::string text = app_.LookupString(key);
        // A key the current language lacks leaves Qt's English caption.
        return text == i18n::kNotFound ? QString() : QString::fromStdString(text);
    }
    return {};
}

}  // namespace kelvora
