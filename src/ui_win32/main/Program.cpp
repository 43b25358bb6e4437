#include "ui_win32/main/Program.h"

#include <cstdio>
#include <memory>

#include "app/COstrelApp.h"
#include "app/CommandLine.h"
#include "platform/program_files.h"
#include "sim/LoggerSimulator.h"
#include "sim/demo_logger.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/Text.h"
#include "ui_win32/support/Win32.h"
#include "version.h"

namespace kelvora::win {

namespace {

// A program of the window subsystem has no console of its own: it writes
// into the one it was started from, if any.
void UseParentConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* ignored = nullptr;
        freopen_s(&ignored, "CONOUT$", "w", stdout);
        freopen_s(&ignored, "CONOUT$", "w", stderr);
    }
}

}  // namespace

void InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES |
                                                       ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_LISTVIEW_CLASSES |
                                                       ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

int LoadProgramFonts(const std::string& programDirectory) {
    int loaded = 0;
    const std::wstring folder = Wide(programDirectory) + L"\\Fonts\\";
    for (const wchar_t* pattern : {L"*.ttf", L"*.ttc", L"*.otf"}) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            loaded += AddFontResourceExW((folder + found.cFileName).c_str(), FR_PRIVATE, nullptr) > 0 ? 1 : 0;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return loaded;
}

int RunProgram(const std::vector<std::string>& args, const ProgramSeams& seams) {
    const CommandLine line = ParseCommandLine(args);
    switch (line.action) {
        case CommandLine::Action::Help:
            UseParentConsole();
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case CommandLine::Action::Version:
            UseParentConsole();
            std::puts(kVersionTitle);
            return 0;
        case CommandLine::Action::Error:
            UseParentConsole();
            std::fprintf(stderr, "%s\n", line.error.c_str());
            return 2;
        case CommandLine::Action::Run:
            break;
    }

    InitControls();
    const std::string programDirectory =
        seams.programDirectory.empty() ? platform::RunningProgramFiles().directory : seams.programDirectory;
    LoadSkin(programDirectory);  // without it: the built-in colours
    LoadProgramFonts(programDirectory);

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
            UseParentConsole();
            std::fputs("kelvora: cannot start the demo logger on 127.0.0.1\n", stderr);
            return 1;
        }
        options.loggerAddress = "127.0.0.1";
        options.loggerPort = demo->Port();
    }
    // The session's threads may post until the process ends: the dispatcher
    // lives as long.
    auto* dispatcher = new Win32UiDispatcher;
    options.dispatcher = dispatcher;

    // Another start of the program brings this window to the front.
    HWND running = nullptr;
    options.onRaiseRequest = [&running] {
        if (!running) return;
        if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
        SetForegroundWindow(running);
    };

    // Drawn for the system's DPI; the window follows its monitor's after.
    static DialogFont font(DialogFont::SystemDpi());
    Win32ModalRunner modals(font);
    COstrelApp shell;
    const int code = shell.Run(options, [&] {
        PageContext context{theApp(), theSession(), &modals, dispatcher, nullptr, nullptr};
        MainWindow window(context, font);
        running = window.Handle();
        if (const int dpi = DialogFont::WindowDpi(window.Handle()); dpi != font.Dpi()) window.ApplyDpi(dpi);
        modals.SetOwner(window.Handle());
        window.Show();
        if (seams.shown) seams.shown(window);
        const int result = window.Exec();
        running = nullptr;
        modals.SetOwner(nullptr);
        return result;
    });
    // The session and its threads are never stopped; they end with the
    // process, without running static destructors under their feet.
    EndProcess(code);
}

}  // namespace kelvora::win
