#pragma once
// A QApplication for the Qt tests and the program files of the build tree.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "ui/contract/DialogUnits.h"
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

}  // namespace kelvora::test
