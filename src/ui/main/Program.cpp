#include "ui/main/Program.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/COstrelApp.h"
#include "app/CommandLine.h"
#include "platform/program_files.h"
#include "sim/LoggerSimulator.h"
#include "sim/demo_logger.h"
#include "ui/contract/ButtonTexts.h"
#include "ui/contract/DialogUnits.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/images/Images.h"
#include "ui/main/MainWindow.h"
#include "ui/skin/Skin.h"
#include "version.h"

namespace kelvora {

namespace {

// Without a display Qt ends the program with an abort and advice to
// reinstall it; the real cause is that there is no graphical session.
constexpr const char* kNoDisplay =
    "kelvora: a graphical session is needed: no display could be opened (DISPLAY or WAYLAND_DISPLAY)\n"
    "run it from a desktop session; kelvora --help lists the options\n";

QtMessageHandler previousHandler = nullptr;

void OpeningTheDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    std::fputs(kNoDisplay, stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

bool DisplayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!platform::EnvOr(name, "").empty()) return true;
    return false;
}

}  // namespace

int RunProgram(int argc, char** argv, const ProgramSeams& seams) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine line = ParseCommandLine(args);
    switch (line.action) {
        case CommandLine::Action::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            std::puts(kVersionTitle);
            return 0;
        case CommandLine::Action::Error:
            std::fprintf(stderr, "%s\n", line.error.c_str());
            return 2;
        case CommandLine::Action::Run:
            break;
    }

    if (!DisplayNamed()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    previousHandler = qInstallMessageHandler(OpeningTheDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setFont(DialogUnits::DialogFont());
    QApplication::setWindowIcon(Images::ApplicationIcon());
    // Ties the window to its desktop entry (its icon and name in a Wayland session).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvora.Kelvora"));
    const std::string programDirectory =
        seams.programDirectory.empty() ? platform::RunningProgramFiles().directory : seams.programDirectory;
    Skin::Load(app, QString::fromStdString(programDirectory));  // without it: the system look

    StartupOptions options;
    options.programDirectory = seams.programDirectory;
    options.instanceLockPath = seams.instanceLockPath;
    options.loggerAddress = line.loggerHost;
    options.loggerPort = line.loggerPort;
    std::unique_ptr<sim::LoggerSimulator> demo;
    if (line.demo) {
        demo = std::make_unique<sim::LoggerSimulator>();
        sim::FillDemoLogger(*demo);
        if (demo->Start(0) != 0) {
            std::fputs("kelvora: cannot start the demo logger on 127.0.0.1\n", stderr);
            return 1;
        }
        options.loggerAddress = "127.0.0.1";
        options.loggerPort = demo->Port();
    }
    // The session's threads may post until the process ends: the dispatcher
    // lives as long.
    auto* dispatcher = new QtUiDispatcher;
    options.dispatcher = dispatcher;

    // Another start of the program brings this window to the front.
    QPointer<MainWindow> running;
    options.onRaiseRequest = [&running] {
        if (running) running->BringToFront();
    };

    QtModalRunner modals;
    COstrelApp shell;
    const int code = shell.Run(options, [&] {
        PageContext context{theApp(), theSession(), &modals, dispatcher, nullptr, nullptr};
        // Message boxes' OK, Cancel, Yes and No in the chosen language.
        ButtonTextTranslator buttonTexts(*context.app);
        QCoreApplication::installTranslator(&buttonTexts);
        MainWindow window(context);
        running = &window;
        modals.SetParent(&window);
        window.show();
        if (seams.shown) seams.shown(window);
        const int result = window.exec();
        modals.SetParent(nullptr);
        return result;
    });
    // The session and its threads are never stopped; they end with the
    // process, without running static destructors under their feet.
    std::fflush(nullptr);
    std::quick_exit(code);
}

}  // namespace kelvora
