// The page contract's suite on the Qt view, the user's actions delivered
// as Qt delivers mouse clicks and keys.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "support/page_view_conformance.h"
#include "ui/contract/DialogUnits.h"
#include "ui/contract/QtPageView.h"
#include "ui_support.h"

namespace kelvora::test {
namespace {

class QtMaker {
public:
    explicit QtMaker(Page& page) {
        App();
        window_ = std::make_unique<QWidget>();
        view_ = std::make_unique<QtPageView>(page, window_.get(), window_.get(), DialogUnits());
        window_->show();
        QApplication::processEvents();
    }
    ~QtMaker() {
        view_.reset();
        window_.reset();
    }
    QtMaker(const QtMaker&) = delete;
    QtMaker& operator=(const QtMaker&) = delete;

    PageView& View() { return *view_; }
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A mouse click on the button's box (a check box takes it on its indicator and text).
    void Click(ControlId id) {
        QWidget* w = view_->Control(id);
        ASSERT_NE(w, nullptr) << id;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(6, w->height() / 2));
    }
    // Typed at the end of the text, where a click after it puts the cursor.
    void TypeKey(ControlId id, char key) {
        QWidget* w = view_->Control(id);
        ASSERT_NE(w, nullptr) << id;
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClick(w, key);
    }
    void ChooseNextEntry(ControlId id) {
        QWidget* w = view_->Control(id);
        ASSERT_NE(w, nullptr) << id;
        QTest::keyClick(w, Qt::Key_Down);
    }

private:
    std::unique_ptr<QWidget> window_;
    std::unique_ptr<QtPageView> view_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, PageViewConformance, QtMaker);

}  // namespace
}  // namespace kelvora::test
