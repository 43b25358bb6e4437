#pragma once
// A QApplication for the Qt tests, the program files of the build tree, and
// the fixture of the tests that drive the main window against a simulated logger.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/contract/PageContext.h"
#include "platform/process.h"
#include "sim/LoggerSimulator.h"
#include "support/temp_dir.h"
#include "ui/contract/DialogUnits.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/skin/Skin.h"

namespace kelvora::test {

// One application for the whole test program, with the skin of the build tree.
inline QApplication& App() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QApplication::setFont(DialogUnits::DialogFont());
        return a;
    }();
    return *app;
}

// <build>/bin, where the program's language files, skin and animation are.
inline std::string BuildBin() { return platform::ProgramDirectory() + "/../bin"; }

// <build>/screenshots, for people to look at.
inline std::string ScreenshotDirectory() {
    const std::string dir = platform::ProgramDirectory() + "/../screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

// A program directory of its own: the build's language files, skin and
// animation, so that setting.ini is written here and not beside the program.
inline void CopyProgramFiles(const TempDir& dir) {
    namespace fs = std::filesystem;
    for (const char* sub : {"Language", "Styles", "Template"}) {
        const fs::path from = fs::path(BuildBin()) / sub;
        if (fs::exists(from)) fs::copy(from, fs::path(dir.path()) / sub, fs::copy_options::recursive);
    }
}

// What AnswerNextMessageBox saw of the box it answered.
struct AnsweredMessageBox {
    bool seen = false;
    QString text;
    bool noIsDefault = false;
};

// Answers the next message box that opens (a modal loop of its own) by
// pressing `button`, and keeps what it showed.
inline std::shared_ptr<AnsweredMessageBox> AnswerNextMessageBox(QMessageBox::StandardButton button) {
    auto answered = std::make_shared<AnsweredMessageBox>();
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answered, button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || !box->button(button)) continue;
            answered->seen = true;
            answered->text = box->text();
            answered->noIsDefault = box->button(QMessageBox::No) &&
                                    static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No);
            timer->stop();
            timer->deleteLater();
            box->button(button)->click();
            return;
        }
    });
    timer->start();
    return answered;
}

// Processes events until the condition holds, for ten seconds at most (the
// session connects on its own thread). False when it never held.
inline bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The program's main window, its session and a simulated logger. Each test
// puts the steps together in the order it needs: the window before or after
// the session connects, the logger set up before it starts.
struct MainWindowFixture : ::testing::Test {
    QApplication& qapp = App();
    TempDir dir;
    AppContext app;
    QtUiDispatcher dispatcher;
    std::unique_ptr<TarnDataLog> session;
    sim::LoggerSimulator logger;
    QtModalRunner modals;
    PageContext context;
    std::unique_ptr<MainWindow> window;

    // A program directory of its own with the build's files, its skin, English,
    // and a session with `timing` that has not started.
    void PrepareProgram(const LinkTiming& timing) {
        CopyProgramFiles(dir);
        Skin::Load(qapp, QString::fromStdString(dir.path()));
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        session = std::make_unique<TarnDataLog>(timing, &dispatcher);
        context = PageContext{&app, session.get(), &modals, &dispatcher, nullptr, nullptr};
    }
    void OpenWindow() {
        window = std::make_unique<MainWindow>(context);
        window->show();
    }
    // The session aimed at the started logger on loopback.
    void AimAtLogger() {
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
    }
    void TearDown() override {
        window.reset();
        session->Shutdown();
        logger.Stop();
        QApplication::processEvents();
    }
    QString Text(const char* key) const { return QString::fromStdString(app.LookupString(key)); }
    void Screenshot(const std::string& name) {
        QApplication::processEvents();
        const std::string path = ScreenshotDirectory() + "/" + name;
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
    }
};

}  // namespace kelvora::test
