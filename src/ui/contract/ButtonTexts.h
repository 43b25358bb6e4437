#pragma once
#include <QTranslator>

namespace kelvora {

class AppContext;

// The captions of the standard buttons of every message box and button box
// (OK, Cancel, Yes, No, ...) in the language chosen now: Qt's own are
// English. Installed on the application for the main window's life; looks
// the text up at each call, so a language switch needs nothing more.
class ButtonTextTranslator : public QTranslator {
public:
    explicit ButtonTextTranslator(const AppContext& app) : app_(app) {}
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

private:
    const AppContext& app_;
};

}  // namespace kelvora
