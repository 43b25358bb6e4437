// The main window as an installer meets it on a real screen and keyboard:
// the size it opens at on small and scaled screens, the room a larger
// window gives, the Tab order, keys that press buttons, and a second start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/settings/CLANDialog.h"
#include "platform/instance_lock.h"
#include "platform/raise_channel.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using namespace mainwin;

// Codes that change the logger: none may reach it from a key press the
// installer did not mean as a press.
const std::set<uint8_t> kWriteCodes = {0x02, 0x05, 0x16, 0x1D, 0x21, 0x25, 0x28, 0x33, 0x35, 0x40,
                                       0x42, 0x44, 0x45, 0x47, 0x52, 0x68, 0x80, 0x82, 0x99, 0xA6,
                                       0xA8, 0xAA, 0xAC, 0xB0, 0xB2, 0xB4, 0xBC, 0xBD, 0xBF, 0xC1};

// Unlike MainWindowFixture, SetUp prepares the program for every test. Open also gives the modal
// runner the window as parent and waits until the window is active. The keyboard tests need this
// so that focus and key events land in the window.
struct WindowFixture : ::testing::Test {
    QApplication& qapp = test::App();
    test::TempDir dir;
    AppContext app;
    QtUiDispatcher dispatcher;
    std::unique_ptr<TarnDataLog> session;
    sim::LoggerSimulator logger;
    QtModalRunner modals;
    PageContext context;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        test::CopyProgramFiles(dir);
        Skin::Load(test::App(), QString::fromStdString(dir.path()));
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        session = std::make_unique<TarnDataLog>(test::FastTiming(), &dispatcher);
        context = PageContext{&app, session.get(), &modals, &dispatcher, nullptr, nullptr};
    }
    void TearDown() override {
        window.reset();
        session->Shutdown();
        logger.Stop();
        QApplication::processEvents();
    }
    void Open() {
        window = std::make_unique<MainWindow>(context);
        // The runner gets its parent before the window shows, so any box a key opens belongs to
        // this window.
        modals.SetParent(window.get());
        window->show();
        window->activateWindow();
        // Focus and key events need an active window. Without this wait, focusWidget may be null
        // and the Tab walk would fail at once.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void ConnectToSimulator() {
        ASSERT_EQ(logger.Start(0), 0);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
        // QTest::qWaitFor processes events while it waits, for up to 10000 ms, so dispatcher
        // results from the scan thread arrive.
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->GetConnectionState() == kConnected; }, 10000));
        // A single panel tick is run by hand so the window takes in the connection at once.
        window->Presenter().OnTimer(kPanelTimer);
        QApplication::processEvents();
    }
    // The tests use the same index for NavigationPages() here and for the presenter's PageAt in
    // AreaOf. The two orders are therefore taken to match.
    QWidget* NavigationButton(int index) const {
        return window->View().Control(NavigationPages()[static_cast<size_t>(index)]->navigationButton);
    }
    QScrollArea* AreaOf(int index) const {
        // Returns null when the page has no view. Otherwise it returns the view's window, cast to
        // the page's scroll area.
        QtPageView* view = window->PageViewOf(*window->Presenter().PageAt(index));
        return view ? qobject_cast<QScrollArea*>(view->Window()) : nullptr;
    }
    void Choose(int index) {
        // A real mouse click, not click(), so the event goes through the button's own press and
        // release handling.
        QTest::mouseClick(NavigationButton(index), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Counts every logged request whose function code is in kWriteCodes. Repeated requests count
    // once each, so two identical writes give 2.
    size_t WritesReceived() const {
        size_t n = 0;
        for (const auto& r : logger.Requests()) n += kWriteCodes.count(r.function);
        return n;
    }
};

// --- the screen

// Run in a child process per screen and scale (the offscreen screen is set
// before the application starts): see WindowOnScreens.
TEST(WindowOnScreenChild, OpensWithinTheScreen) {
    // The child takes its language from KELVORA_FIT_CHILD and skips when that variable is absent.
    // A plain run of the suite therefore passes over it, and only the parent test runs it.
    const char* expected = std::getenv("KELVORA_FIT_CHILD");
    if (!expected) GTEST_SKIP() << "run by WindowOnScreens with a screen of its own";
    test::App();
    test::TempDir dir;
    test::CopyProgramFiles(dir);
    Skin::Load(test::App(), QString::fromStdString(dir.path()));
    AppContext app;
    app.SetProgramDirectory(dir.path());
    app.SelectLanguage(expected);
    QtUiDispatcher dispatcher;
    TarnDataLog session(test::FastTiming(), &dispatcher);
    QtModalRunner modals;
    PageContext context{&app, &session, &modals, &dispatcher, nullptr, nullptr};
    MainWindow window(context);
    window.show();
    QApplication::processEvents();
    const QRect available = window.screen()->availableGeometry();
    const QSize designed = window.DesignedSize();
    SCOPED_TRACE(testing::Message() << "available " << available.width() << "x" << available.height() << ", designed "
                                    << designed.width() << "x" << designed.height());
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    // In device pixels too: a logical size rounded up at a fractional scale
    // would reach one pixel past the screen's edge.
    int nativeWidth = 0, nativeHeight = 0;
    // Both numbers must be read. For example, "1366x768" gives 1366 and 768, the screen's size in
    // device pixels.
    ASSERT_EQ(std::sscanf(std::getenv("KELVORA_FIT_NATIVE"), "%dx%d", &nativeWidth, &nativeHeight), 2);
    const double ratio = window.devicePixelRatio();
    // Worked case: on 1366 pixels at 1.5, a logical width rounded up to 911 gives lround(1366.5) =
    // 1367. That is one pixel past 1366, and this check would fail it.
    EXPECT_LE(std::lround(window.frameGeometry().width() * ratio), nativeWidth) << ratio;
    EXPECT_LE(std::lround(window.frameGeometry().height() * ratio), nativeHeight) << ratio;
    // When the designed size fits, the window must open at exactly that size. Otherwise it must
    // open within slack of the largest size that fits.
    if (available.width() >= designed.width() && available.height() >= designed.height()) {
        EXPECT_EQ(window.size(), designed);
        // At the designed size no text of the window is cut.
        for (QLabel* label : window.ClientArea()->findChildren<QLabel*>()) {
            // Only labels that are shown, single-line and not empty, and that sit directly on this
            // window's client area, count. Wrapped labels and labels inside pages or other windows
            // are left out.
            if (!label->isVisibleTo(&window) || label->wordWrap() || label->text().isEmpty()) continue;
            if (label->window() != &window || !window.View().Root()->isAncestorOf(label)) continue;
            if (label->parentWidget() != window.ClientArea()) continue;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->objectName().toStdString() << " " << label->text().toStdString();
        }
    } else {
        // The largest that fits: at a fractional scale one logical pixel
        // less, as the free area's logical size may be rounded up.
        const QSize largest = designed.boundedTo(available.size());
        // slack is 1 only when the scale has a fractional part: 1.5 gives 1, while 1.0 and 2.0
        // give 0.
        const int slack = std::fmod(ratio, 1.0) != 0.0 ? 1 : 0;
        EXPECT_LE(window.width(), largest.width());
        EXPECT_LE(window.height(), largest.height());
        EXPECT_GE(window.width(), largest.width() - slack);
        EXPECT_GE(window.height(), largest.height() - slack);
    }
    // The page shown keeps a place of a useful size; what does not fit scrolls.
    QScrollArea* area = nullptr;
    // Each page has its own scroll area named pageArea. The last visible one is taken as the page
    // shown.
    for (auto* a : window.ClientArea()->findChildren<QScrollArea*>(QStringLiteral("pageArea")))
        if (a->isVisible()) area = a;
    ASSERT_NE(area, nullptr);
    EXPECT_GE(area->width(), 200);
    EXPECT_GE(area->height(), 120);
    // Even on the smallest screen, the event list stays in the window.
    EXPECT_TRUE(window.View().Control(kEventList)->isVisibleTo(&window));
}

// This runs 2 screens × 3 scales × 2 languages, 12 child runs in all. Each run reruns this program
// filtered to the child test, because the offscreen screen and QT_SCALE_FACTOR are read when
// QApplication is created, and App() creates only one per process.
TEST(WindowOnScreens, OpensAtTheDesignedSizeOrTheLargestThatFits) {
    test::TempDir dir;
    struct Screen {
        int width, height;
    };
    const Screen screens[] = {{1366, 768}, {1920, 1080}};
    const char* scales[] = {"1.0", "1.5", "2.0"};
    for (const Screen& screen : screens)
        for (const char* scale : scales)
            for (const char* language : {"English", "Chinese"}) {
                SCOPED_TRACE(testing::Message()
                             << screen.width << "x" << screen.height << " at " << scale << " " << language);
                // One file is rewritten for each run. pclose waits for the child, so no child can
                // read the next run's screen.
                const std::string config = dir.path() + "/screen.json";
                std::ofstream(config) << "{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":" << screen.width
                                      << ",\"height\":" << screen.height << ",\"logicalDpi\":96}]}";
                // KELVORA_FIT_NATIVE passes the unscaled screen size, which the child compares
                // against in device pixels.
                const std::string command = "env QT_QPA_PLATFORM=offscreen:configfile=" + config +
                                            " QT_SCALE_FACTOR=" + scale + " KELVORA_FIT_CHILD=" + language +
                                            " KELVORA_FIT_NATIVE=" + std::to_string(screen.width) + "x" +
                                            std::to_string(screen.height) + " '" + platform::ProgramFilePath() +
                                            "' --gtest_filter=WindowOnScreenChild.* 2>&1";
                FILE* pipe = ::popen(command.c_str(), "r");
                ASSERT_NE(pipe, nullptr);
                std::string output;
                char buffer[512];
                for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
                const int status = ::pclose(pipe);
                // Both are required: exit status 0 and gtest's summary of exactly one passed test.
                // A child that skipped, or matched no test, therefore fails here.
                EXPECT_EQ(status, 0) << output;
                EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
            }
}

// --- room to grow

TEST_F(WindowFixture, ALargerWindowGrowsTheDataAndNotTheButtons) {
    Open();
    QWidget* list = window->View().Control(kInverterList);
    QWidget* events = window->View().Control(kEventList);
    QWidget* area = AreaOf(0);
    const std::vector<QWidget*> buttons = {window->View().Control(kGet), window->View().Control(kSetTime),
                                           window->View().Control(kClearLog), NavigationButton(0)};
    std::vector<QSize> buttonSizes;
    for (QWidget* b : buttons) buttonSizes.push_back(b->size());
    const QSize listBefore = list->size(), eventsBefore = events->size(), areaBefore = area->size();
    // The window grows by 300x240. The event list and page area must take exactly the extra 300 in
    // width. The extra height is shared, so heights only need to grow past a margin.
    window->resize(window->size() + QSize(300, 240));
    QApplication::processEvents();
    EXPECT_GT(list->height(), listBefore.height() + 100);
    EXPECT_EQ(events->width(), eventsBefore.width() + 300);
    EXPECT_GT(events->height(), eventsBefore.height() + 40);
    EXPECT_EQ(area->width(), areaBefore.width() + 300);
    EXPECT_GT(area->height(), areaBefore.height() + 100);
    // The buttons keep their size exactly, the first navigation button included.
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->size(), buttonSizes[i]) << i;

    // Inside the pages: every table of a flowing page grows, its buttons do not.
    int tables = 0;
    // PageAt returns null past the last page, which ends the loop.
    for (int index = 0; window->Presenter().PageAt(index); ++index) {
        Page* page = window->Presenter().PageAt(index);
        // Pages with an absolute layout and pages whose navigation button is disabled are skipped.
        if (page->Layout().absolute || !NavigationButton(index)->isEnabled()) continue;
        // Each page starts from the designed size, so every grow is measured from the same base.
        window->resize(window->DesignedSize());
        Choose(index);
        QApplication::processEvents();
        QScrollArea* pageArea = AreaOf(index);
        std::vector<std::pair<QWidget*, QSize>> before;
        for (auto* t : pageArea->widget()->findChildren<QTreeWidget*>())
            if (t->isVisibleTo(pageArea)) before.emplace_back(t, t->size());
        std::vector<std::pair<QWidget*, QSize>> pushButtons;
        for (auto* b : pageArea->widget()->findChildren<QPushButton*>())
            if (b->isVisibleTo(pageArea)) pushButtons.emplace_back(b, b->size());
        // A page with no visible tree adds nothing. tables counts the tables checked across all
        // pages and must end above zero.
        if (before.empty()) continue;
        window->resize(window->DesignedSize() + QSize(300, 300));
        QApplication::processEvents();
        // Each table must gain more than 100 in height and more than 50 in width from the extra
        // 300x300.
        for (const auto& [table, size] : before) {
            SCOPED_TRACE(page->TemplateId());
            ++tables;
            EXPECT_GT(table->height(), size.height() + 100);
            EXPECT_GT(table->width(), size.width() + 50);
        }
        for (const auto& [b, size] : pushButtons) EXPECT_EQ(b->size(), size) << page->TemplateId();
    }
    EXPECT_GT(tables, 0);
}

// --- the keyboard

TEST_F(WindowFixture, TabGoesNavigationPageLoggerPanelEventLogOnTwoPages) {
    Open();
    // Only pages 0 and 2 are walked. Each starts from a fresh choice of that page.
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        Choose(index);
        QScrollArea* area = AreaOf(index);
        // Choosing the page took the keyboard to its first control.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(area->isAncestorOf(QApplication::focusWidget()));
        // Focus moves to the first navigation button, so the walk starts in part 0.
        NavigationButton(0)->setFocus(Qt::TabFocusReason);
        // 0 navigation, 1 the page shown, 2 the logger panel, 3 the event log.
        const auto part = [&](QWidget* w) {
            if (window->TabChain().empty() || !w) return -1;
            for (const PageEntry* entry : NavigationPages())
                if (window->View().Control(entry->navigationButton) == w) return 0;
            if (area->isAncestorOf(w)) return 1;
            if (w == window->View().Control(kEventList) || w == window->View().Control(kClearLog)) return 3;
            if (w == window->View().Control(kChineseFlag) || w == window->View().Control(kEnglishFlag)) return 4;
            return w->parentWidget() == window->ClientArea() ? 2 : -1;
        };
        std::vector<int> parts;
        // The walk takes at most 120 Tab presses. A run of one part is recorded once, so the list
        // shows the order in which parts are entered, and a part entered twice would appear twice.
        for (int step = 0; step < 120; ++step) {
            QWidget* focus = QApplication::focusWidget();
            const int p = part(focus);
            ASSERT_GE(p, 0) << (focus ? focus->objectName().toStdString() : "none");
            if (parts.empty() || parts.back() != p) parts.push_back(p);
            if (p == 4) break;
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_EQ(parts, (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

TEST_F(WindowFixture, ArrowKeysMoveAlongTheNavigationColumn) {
    Open();
    NavigationButton(0)->setFocus(Qt::TabFocusReason);
    // Down must move focus to a different navigation button lower in the column.
    QTest::keyClick(NavigationButton(0), Qt::Key_Down);
    QWidget* second = QApplication::focusWidget();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, NavigationButton(0));
    EXPECT_EQ(second->y() > NavigationButton(0)->y(), true);
    QTest::keyClick(second, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), NavigationButton(0));
    // Moving is not choosing: the LAN page is still the one shown.
    EXPECT_EQ(window->Presenter().CurrentPage(), 0);
    // Up on the top button wraps to a button lower than the second one.
    QTest::keyClick(NavigationButton(0), Qt::Key_Up);  // from the top to the bottom
    EXPECT_GT(QApplication::focusWidget()->y(), second->y());
}

// Enter and Space press the focused button once; a held key repeats
// nothing; Alt+Space, Ctrl+Space and Meta+Space press nothing.
TEST_F(WindowFixture, KeysPressTheFocusedButtonOnceAndNeverRepeat) {
    Open();
    auto* clear = qobject_cast<QPushButton*>(window->View().Control(kClearLog));
    ASSERT_NE(clear, nullptr);
    QSignalSpy clicks(clear, &QAbstractButton::clicked);
    clear->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clear, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    // Keypad Enter carries KeypadModifier, as it would from the number pad. It must also press the
    // button.
    QTest::keyClick(clear, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks.count(), 2);
    QTest::keyClick(clear, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 3);
    // A held Enter: one press, then the repeats.
    QTest::keyPress(clear, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(clear, &repeat);
    }
    QTest::keyRelease(clear, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 4);
    // A modified Space may open the system menu. The menu is hidden after each key so the next key
    // reaches the button.
    for (Qt::KeyboardModifier modifier : {Qt::AltModifier, Qt::ControlModifier, Qt::MetaModifier}) {
        QTest::keyClick(clear, Qt::Key_Space, modifier);
        if (QMenu* menu = window->View().SystemMenu()) menu->hide();
    }
    EXPECT_EQ(clicks.count(), 4);
}

// Alt+Space with any page's button focused opens the system menu and sends
// nothing to the logger.
TEST_F(WindowFixture, AltSpaceOnEveryPagesButtonsOpensTheMenuAndSendsNothing) {
    Open();
    ConnectToSimulator();
    QMenu* menu = window->View().SystemMenu();
    ASSERT_NE(menu, nullptr);
    int tried = 0;
    for (int index = 0; window->Presenter().PageAt(index); ++index) {
        if (!NavigationButton(index)->isEnabled()) continue;
        Choose(index);
        QScrollArea* area = AreaOf(index);
        ASSERT_NE(area, nullptr);
        // These are the page's visible buttons that Tab can reach, the ones a keyboard user could
        // focus.
        for (QAbstractButton* button : area->widget()->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(area) || !(button->focusPolicy() & Qt::TabFocus)) continue;
            const bool wasEnabled = button->isEnabled();
            button->setEnabled(true);  // as after the reads that enable it
            button->setFocus(Qt::TabFocusReason);
            // Requests are cleared for each button, so WritesReceived counts only what this one
            // key sent.
            logger.ClearRequests();
            QSignalSpy clicks(button, &QAbstractButton::clicked);
            QTest::keyClick(button, Qt::Key_Space, Qt::AltModifier);
            SCOPED_TRACE(button->objectName().toStdString());
            // The menu must be open for every button. It is hidden, and events processed, before
            // checking that no click and no write followed.
            EXPECT_TRUE(menu->isVisible());
            menu->hide();
            QApplication::processEvents();
            EXPECT_EQ(clicks.count(), 0);
            EXPECT_EQ(WritesReceived(), 0u);
            // The earlier enabled state is restored, so the page is left as found for the next
            // button and page.
            button->setEnabled(wasEnabled);
            ++tried;
        }
    }
    // Together, all enabled pages must offer more than 20 such buttons.
    EXPECT_GT(tried, 20);
}

// Enter on the focused Set of the CT ratio sends one request.
TEST_F(WindowFixture, EnterOnAFocusedSetSendsOneRequest) {
    Open();
    ConnectToSimulator();
    Page* lan = window->Presenter().PageAt(0);
    QtPageView* view = window->PageViewOf(*lan);
    // One poll of the LAN page is run by hand. The wait then holds until control 1183 is enabled.
    lan->OnTimer(CLANDialog::kPollTimer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Control(1183)->isEnabled(); }, 10000));
    view->SetText(1181, "150");
    QWidget* set = view->Control(1183);
    set->setFocus(Qt::TabFocusReason);
    logger.ClearRequests();
    // Press, one autorepeat press, then release. Only the first may produce a request.
    QTest::keyPress(set, Qt::Key_Return);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(set, &repeat);
    QTest::keyRelease(set, Qt::Key_Return);
    // This waits up to 5 s for one request with the given code. The 200 ms wait afterwards leaves
    // time for a second request to show up if the repeat had sent one.
    ASSERT_TRUE(logger.WaitForRequests(1, std::chrono::seconds(5), uint8_t{0x1D}));
    QTest::qWait(200);
    size_t ct = 0;
    for (const auto& r : logger.Requests()) ct += r.function == 0x1D ? 1 : 0;
    // Only requests with the code waited for above are counted, and there must be exactly one.
    EXPECT_EQ(ct, 1u);
}

TEST_F(WindowFixture, TheSkinDrawsAPlainFocusFrameOnNavigationButtons) {
    Open();
    QWidget* button = NavigationButton(2);
    ASSERT_FALSE(button->hasFocus());
    // The image is grabbed while the button is unfocused, to compare against after focus.
    const QImage unfocused = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = button->grab().toImage();
    // The frame: the skin's focus colour all round the edge.
    const QColor frame = QColor(QStringLiteral("#ffb020"));
    int edge = 0, differs = 0;
    for (int x = 0; x < focused.width(); ++x)
        for (int y : {1, focused.height() - 2}) {
            edge += focused.pixelColor(x, y) == frame ? 1 : 0;
            differs += focused.pixel(x, y) != unfocused.pixel(x, y) ? 1 : 0;
        }
    EXPECT_GT(edge, focused.width());  // most of both edges
    EXPECT_GT(differs, focused.width());
}

// --- a second start

TEST_F(WindowFixture, ARaiseRequestBringsAMinimisedWindowBack) {
    Open();
    window->showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(window->isMinimized());
    // BringToFront must restore a minimised window, not only raise it.
    window->BringToFront();
    QApplication::processEvents();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

// A second start of the program, as a process of its own, knocks at the
// running copy and ends with 0.
TEST(SecondStart, KnocksAtTheRunningCopyAndEndsWith0) {
    test::App();
    test::TempDir runtime;
    // The child is pointed at the same directory through XDG_RUNTIME_DIR, so this path must be the
    // one it derives.
    const std::string lockPath =
        runtime.path() + "/kelvora-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
    platform::InstanceLock lock;
    // This process holds the lock, so the program started below is the second start.
    ASSERT_EQ(lock.Acquire(lockPath), platform::InstanceLock::Result::Acquired);
    std::atomic<int> knocks{0};
    platform::RaiseChannel channel;
    // The channel listens at the lock path. The counter is atomic because the callback may run on
    // the channel's own thread.
    ASSERT_TRUE(channel.Listen(lockPath, [&] { ++knocks; }));
    const std::string command = "env XDG_RUNTIME_DIR='" + runtime.path() + "' QT_QPA_PLATFORM=offscreen '" +
                                test::BuildBin() + "/kelvora' --logger 127.0.0.1:1 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    // WIFEXITED rules out a crash or a signal before the exit code is read.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // Exactly one knock must arrive within 5 s of the child's exit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return knocks.load() == 1; }, 5000));
}

}  // namespace
}  // namespace kelvora
