// Every page of the navigation column in both languages, as an installer
// sees it at the window's designed size: no scroll bar and no cut text. The
// screenshots become the gallery the README links (build/screenshots/).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "pages/settings/CLANDialog.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using namespace mainwin;

// What a control shows of its text, when less than all of it.
std::string CutText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        if (text.isEmpty() || label->pixmap().cacheKey() != 0) return {};
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            if (label->heightForWidth(room.width()) > room.height())
                return "label needs " + std::to_string(label->heightForWidth(room.width())) + " px of height, has " +
                       std::to_string(room.height());
            // A single word longer than the line cannot wrap.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (metrics.horizontalAdvance(word) > room.width() && !word.contains(QChar(0x3000)) &&
                    word.toUtf8().size() == word.size())
                    return "word '" + word.toStdString() + "' wider than its label";
            return {};
        }
        int widest = 0;
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest > room.width())
            return "label needs " + std::to_string(widest) + " px, has " + std::to_string(room.width());
        return {};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty()) return {};
        // Check boxes, radio buttons and push buttons all report the width
        // that shows their whole text.
        const int needed = button->sizeHint().width();
        if (needed > button->width())
            return "button needs " + std::to_string(needed) + " px, has " + std::to_string(button->width());
        return {};
    }
    return {};
}

struct PageGalleryUiTest : ::testing::Test {
    QApplication& qapp = test::App();
    test::TempDir dir;
    AppContext app;
    TarnDataLog session;  // never connected: the pages as they first appear
    QtModalRunner modals;
    PageContext context;
    std::unique_ptr<MainWindow> window;

    void SetUp() override {
        test::CopyProgramFiles(dir);
        Skin::Load(qapp, QString::fromStdString(dir.path()));
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        context = PageContext{&app, &session, &modals, nullptr, nullptr, nullptr};
        window = std::make_unique<MainWindow>(context);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        QApplication::processEvents();
    }

    QScrollArea* VisiblePageArea() const {
        for (auto* area : window->ClientArea()->findChildren<QScrollArea*>(QStringLiteral("pageArea")))
            if (area->isVisible()) return area;
        return nullptr;
    }

    // Every problem of the page shown now: scroll bars and cut texts.
    std::vector<std::string> Problems() const {
        std::vector<std::string> problems;
        QScrollArea* area = VisiblePageArea();
        if (!area) return {"no page is shown"};
        if (area->horizontalScrollBar()->isVisible()) problems.push_back("horizontal scroll bar");
        if (area->verticalScrollBar()->isVisible()) problems.push_back("vertical scroll bar");
        QWidget* root = area->widget();
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(root)) continue;
            const std::string cut = CutText(w);
            if (!cut.empty()) {
                const QVariant id = w->property("controlId");
                problems.push_back("control " +
                                   (id.isValid() ? std::to_string(id.toInt()) : w->objectName().toStdString()) + " '" +
                                   w->property("text").toString().toStdString() + "': " + cut);
            }
            // Nothing lies outside the page area.
            const QRect inArea(w->mapTo(root, QPoint(0, 0)), w->size());
            if (!QRect(QPoint(0, 0), area->viewport()->size()).contains(inArea) && w->parentWidget() == root)
                problems.push_back("control " + w->objectName().toStdString() + " lies outside the page area");
        }
        return problems;
    }

    void Check(const std::string& name) {
        QApplication::processEvents();
        for (const std::string& problem : Problems()) ADD_FAILURE() << name << ": " << problem;
        const std::string path = test::ScreenshotDirectory() + "/" + name + ".png";
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
    }
};

TEST_F(PageGalleryUiTest, EveryPageFitsInBothLanguages) {
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        const std::string suffix = std::string("-") + (std::string(language) == "English" ? "en" : "zh");
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            window->Presenter().Navigate(index);
            char name[64];
            std::snprintf(name, sizeof name, "page-%d-%d", index + 1, pages[static_cast<size_t>(index)]->templateId);
            Check(name + suffix);
        }
        // The LAN page with its real-time group, as DRED or ARCB show it.
        window->Presenter().Navigate(0);
        auto* lan = dynamic_cast<CLANDialog*>(window->Presenter().PageAt(0));
        ASSERT_NE(lan, nullptr);
        lan->ShowRealtimeGroup(true);
        Check("page-1-130-realtime" + suffix);
        lan->ShowRealtimeGroup(false);
    }
}

}  // namespace
}  // namespace kelvora
