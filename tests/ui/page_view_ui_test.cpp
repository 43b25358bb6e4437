/*
 * Runs four dialogs modally through QtModalRunner against an AppContext whose program files are
 * copied into a temporary directory, with English selected. Each test queues its checks with
 * WhenShown before calling RunModal, so they run from inside the modal event loop once the dialog
 * is the active modal widget. There they check what Qt shows, save a screenshot and end the dialog
 * with a button or an Escape key event. After RunModal returns, each test checks the result code
 * and what the dialog left behind: the view released, the cursor restored or the sweep stopped.
 */
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "app/AppContext.h"
#include "discovery/sweep_net.h"
#include "link/Discovery.h"
#include "link/TarnDataLog.h"
#include "pages/dialogs/CTimeConfirm.h"
#include "pages/dialogs/CWaitDlg.h"
#include "pages/dialogs/TarnSearchDlg.h"
#include "pages/dialogs/TarnSyncTimeDlg.h"
#include "ui/contract/QtModalRunner.h"
#include "ui_support.h"

namespace kelvora {
namespace {

// The page contract itself is checked on every view by the conformance suite
// (page_view_conformance_ui_test.cpp); here, what only Qt shows.

// --- modal dialogs through the Qt runner

struct ModalUiTest : ::testing::Test {
    // Declared first, so the QApplication is set up before every other member is built.
    QApplication& qapp = test::App();
    test::TempDir dir;
    AppContext app;
    TarnDataLog session;
    QtModalRunner modals;
    PageContext context;
    void SetUp() override {
        test::CopyProgramFiles(dir);
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        // The dialogs get the application, the session and the modal runner; the last three
        // entries are left null.
        context = PageContext{&app, &session, &modals, nullptr, nullptr, nullptr};
    }
    // Runs `act` on the modal dialog once it is up.
    static void WhenShown(std::function<void(QWidget*)> act) {
        // A zero-delay single shot fires on the first pass of the next event loop, which is the
        // one RunModal starts, so the dialog is already up; a failed ASSERT here leaves only the
        // lambda, not the test.
        QTimer::singleShot(0, [act] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
    static void Screenshot(QWidget* w, const std::string& name) {
        EXPECT_TRUE(w->grab().save(QString::fromStdString(test::ScreenshotDirectory() + "/" + name)));
    }
};

TEST_F(ModalUiTest, ConfirmationEndsWithTheButtonPressed) {
    // Each pair names a button and the result RunModal must return: "c1" ends with kIdOk, "c2"
    // with kIdCancel, each on a fresh CTimeConfirm.
    for (auto [button, result] : {std::pair{"c1", kIdOk}, {"c2", kIdCancel}}) {
        CTimeConfirm confirm(context);
        WhenShown([this, button](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle().toStdString(), app.LookupString("IDD_TIME_CONFIRM_Title"));
            // Besides matching the lookup, the title must be the English text that SetUp selected.
            EXPECT_EQ(dialog->windowTitle().toStdString(), "Confirm");
            Screenshot(dialog, "time-confirm.png");
            dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        EXPECT_EQ(modals.RunModal(confirm), result);
        EXPECT_FALSE(confirm.HasView());
    }
}

TEST_F(ModalUiTest, TimePickerShowsItsFormatAndEndsWithCancel) {
    TarnSyncTimeDlg picker(context);
    WhenShown([this](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle().toStdString(), app.LookupString("IDD150_Title"));
        auto* edit = dialog->findChild<QDateTimeEdit*>();
        ASSERT_NE(edit, nullptr);
        // Compared exactly, including the trailing space.
        EXPECT_EQ(edit->displayFormat(), QStringLiteral("yyyy-MM-dd HH:mm:ss "));
        Screenshot(dialog, "set-time.png");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    EXPECT_EQ(modals.RunModal(picker), kIdCancel);
}

TEST_F(ModalUiTest, WaitDialogIgnoresEscapeAndClosesWhenTheLoggerIsBack) {
    CWaitDlg wait(context);
    WhenShown([this](QWidget* dialog) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        Screenshot(dialog, "wait.png");
        session.SetConnectionState(kConnected);  // the next tick closes it
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(modals.RunModal(wait), kIdOk);
    // The dialog must notice the connected state and close well within three seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The search dialog as the user sees it while a sweep runs; Escape stops it.
TEST_F(ModalUiTest, SearchDialogShowsTheSweepAndEscapeStopsIt) {
    test::SweepNet net;
    // An empty string means the network was built; anything else is the reason to skip.
    const std::string why = net.Build(63, 7, {});
    if (!why.empty()) GTEST_SKIP() << why;
    DiscoveryOptions options;
    options.method = DiscoveryMethod::UdpNeighbour;
    options.timing.pauseMs = 600000;  // the workers stay in their first pause
    Discovery discovery(options);
    WhenShown([this](QWidget* dialog) {
        auto* bar = dialog->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 255);
        auto* text = dialog->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text().toStdString(), app.LookupString("IDC_STATIC_SEARCH"));
        Screenshot(dialog, "search.png");
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog, &escape);
    });
    // Escape ends the search with false, and by then the discovery's sweep must have stopped.
    EXPECT_FALSE(RunDeviceSearch(context, discovery));
    EXPECT_FALSE(discovery.SweepRunning());
}

}  // namespace
}  // namespace kelvora
