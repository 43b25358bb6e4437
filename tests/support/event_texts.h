#pragma once
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "support/FakePageView.h"

namespace kelvora::test {

// The texts of the event lists and message boxes, for comparing with what a
// handler should have logged or shown.
inline std::vector<std::string> EnglishEventTexts(const AppContext& app) {
    std::vector<std::string> out;
    for (const auto& e : app.englishEvents()) out.push_back(e.text);
    return out;
}

inline std::vector<std::string> ChineseEventTexts(const AppContext& app) {
    std::vector<std::string> out;
    for (const auto& e : app.chineseEvents()) out.push_back(e.text);
    return out;
}

inline std::vector<std::string> MessageBoxTexts(const FakePageView& view) {
    std::vector<std::string> out;
    for (const auto& box : view.MessageBoxes()) out.push_back(box.text);
    return out;
}

}  // namespace kelvora::test
