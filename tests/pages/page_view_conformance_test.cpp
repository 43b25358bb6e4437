// The page contract's suite on the test fake: what the page tests see is
// what the windows do.
#include "support/page_view_conformance.h"

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "support/FakePageView.h"

namespace kelvora::test {
namespace {

// The fake's "toolkit": its timers tick whenever it is pumped.
class FakeMaker {
public:
    explicit FakeMaker(Page& page) : page_(page), view_(page) {}
    PageView& View() { return view_; }
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            const std::map<int, unsigned> running = view_.Timers();
            for (const auto& [id, period] : running)
                if (view_.Timers().count(id)) page_.OnTimer(id);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Click(ControlId id) { view_.Click(id); }
    void TypeKey(ControlId id, char key) { view_.Type(id, view_.GetText(id) + key); }
    void ChooseNextEntry(ControlId id) { view_.SelectCombo(id, view_.ComboSelection(id) + 1); }

private:
    Page& page_;
    FakePageView view_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Fake, PageViewConformance, FakeMaker);

}  // namespace
}  // namespace kelvora::test
