// Every page of the navigation column in both languages, as an installer
// sees it at the window's designed size: no scroll bar and no cut text. The
// screenshots become the gallery the README links (build/screenshots/).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTreeWidget>
#include <map>
#include <set>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "pages/settings/CLANDialog.h"
#include "sim/handlers_protocol.h"
#include "sim/handlers_remote.h"
#include "support/fast_link.h"
#include "support/widest_values.h"
#include "ui/contract/ButtonTexts.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using namespace mainwin;

// What a control shows of its text, when less than all of it.
std::string CutText(QWidget* w) {
    // Returns an empty string when the control shows all its text, otherwise a description with
    // both pixel counts; only labels and buttons are judged, and any other widget yields an empty
    // string.
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        // A label holding a pixmap (non-zero cacheKey) is skipped, as its text is not what it
        // draws.
        if (text.isEmpty() || label->pixmap().cacheKey() != 0) return {};
        // contentsRect excludes frame and margins, so room is what the text can really use.
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        // Wrapped labels are judged by height, then by single words; words holding an ideographic
        // space or any non-ASCII character (UTF-8 size differing from UTF-16 length) are exempt,
        // since Qt can break such text between characters.
        if (label->wordWrap()) {
            // heightForWidth gives the height the text needs at this width; more than the contents
            // height means lines are cut at the bottom.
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
        // An unwrapped label must fit its widest explicit line; for "ab\nlonger" only "longer" is
        // measured.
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
        // A button whose size hint is 120 px but is 100 px wide gives "button needs 120 px, has
        // 100".
        if (needed > button->width())
            return "button needs " + std::to_string(needed) + " px, has " + std::to_string(button->width());
        return {};
    }
    return {};
}

// Fixture building the main window over an unconnected session, with English chosen and the skin
// loaded from program files copied into a temporary directory.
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
        // The dispatcher and the last two context slots stay null here; ReadPageGalleryUiTest
        // supplies a dispatcher.
        context = PageContext{&app, &session, &modals, nullptr, nullptr, nullptr};
        // The window is built after skin and language are set, so its first layout already uses
        // both.
        window = std::make_unique<MainWindow>(context);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The window goes first and pending events are processed before the session, context and
        // app members are destroyed.
        window.reset();
        QApplication::processEvents();
    }

    // Each navigation page has its own scroll area named pageArea; the visible one is the page on
    // screen, and null means none is shown.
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
        // A visible scroll bar means the page does not fit the window's designed size.
        if (area->horizontalScrollBar()->isVisible()) problems.push_back("horizontal scroll bar");
        if (area->verticalScrollBar()->isVisible()) problems.push_back("vertical scroll bar");
        QWidget* root = area->widget();
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // isVisibleTo(root) skips controls hidden within the page while judging visibility
            // only up to the page root.
            if (!w->isVisibleTo(root)) continue;
            const std::string cut = CutText(w);
            if (!cut.empty()) {
                // A control is named by its controlId property when it has one, otherwise by its
                // objectName.
                const QVariant id = w->property("controlId");
                problems.push_back("control " +
                                   (id.isValid() ? std::to_string(id.toInt()) : w->objectName().toStdString()) + " '" +
                                   w->property("text").toString().toStdString() + "': " + cut);
            }
            // Nothing lies outside the page area.
            const QRect inArea(w->mapTo(root, QPoint(0, 0)), w->size());
            // Only the page's direct children are held to the viewport rectangle; a nested control
            // is covered through the child that holds it.
            if (!QRect(QPoint(0, 0), area->viewport()->size()).contains(inArea) && w->parentWidget() == root)
                problems.push_back("control " + w->objectName().toStdString() + " lies outside the page area");
        }
        return problems;
    }

    // Settles layouts, adds one non-fatal failure per problem so every problem is listed, and
    // saves the screenshot in every case.
    void Check(const std::string& name) {
        QApplication::processEvents();
        for (const std::string& problem : Problems()) ADD_FAILURE() << name << ": " << problem;
        const std::string path = test::ScreenshotDirectory() + "/" + name + ".png";
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
    }
};

TEST_F(PageGalleryUiTest, EveryPageFitsInBothLanguages) {
    for (const char* language : {"English", "Chinese"}) {
        // The language is switched before the pages are walked, so each check sees the relabelled
        // texts.
        window->Presenter().SwitchLanguageByFlag(language);
        const std::string suffix = std::string("-") + (std::string(language) == "English" ? "en" : "zh");
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            window->Presenter().Navigate(index);
            char name[64];
            // Names read "page-<position from 1>-<templateId>", e.g. "page-1-130" for the first
            // page with template 130, then "-en" or "-zh" is appended.
            std::snprintf(name, sizeof name, "page-%d-%d", index + 1, pages[static_cast<size_t>(index)]->templateId);
            Check(name + suffix);
        }
        // The LAN page with its real-time group, as DRED or ARCB show it.
        window->Presenter().Navigate(0);
        // The cast checks that page 0 is the LAN page; the realtime group is shown only for this
        // check and hidden again, so the next language's pass sees the page as before.
        auto* lan = dynamic_cast<CLANDialog*>(window->Presenter().PageAt(0));
        ASSERT_NE(lan, nullptr);
        lan->ShowRealtimeGroup(true);
        Check("page-1-130-realtime" + suffix);
        lan->ShowRealtimeGroup(false);
    }
}

// What an edit box shows of its text, when less than all of it.
std::string CutEditText(QLineEdit* edit) {
    // displayText is measured, so an edit that masks its input is judged by what it shows.
    const QString text = edit->displayText();
    if (text.isEmpty()) return {};
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // The style option is filled as the line edit fills it, so SE_LineEditContents returns the
    // rectangle the style draws text into; a frameless edit gets line width 0.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    // The text area less the line edit's own two pixels on each side.
    const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() -
                     margins.left() - margins.right() - 4;
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    if (needed <= room) return {};
    return "edit needs " + std::to_string(needed) + " px for '" + text.toStdString() + "', has " + std::to_string(room);
}

// The cells of a list whose text is wider than their column.
std::vector<std::string> CutListCells(QTreeWidget* list) {
    std::vector<std::string> cut;
    // The focus-frame horizontal margin plus one, on each side of a cell; a margin of 2 gives
    // padding 6.
    const int padding = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        for (int column = 0; column < list->columnCount(); ++column) {
            const QString text = item->text(column);
            const int needed = list->fontMetrics().horizontalAdvance(text) + padding;
            // Empty cells are skipped; each column is measured against its header section's
            // current size.
            if (!text.isEmpty() && needed > list->header()->sectionSize(column))
                cut.push_back("cell " + std::to_string(row) + "," + std::to_string(column) + " '" + text.toStdString() +
                              "' needs " + std::to_string(needed) + " px, has " +
                              std::to_string(list->header()->sectionSize(column)));
        }
    }
    return cut;
}

// The pages after they read the logger, with the widest values it reports:
// every edit, list cell and label shows its whole text in both languages.
struct ReadPageGalleryUiTest : PageGalleryUiTest {
    // The dispatcher goes to both the simulated session and the page context, so answers reach the
    // pages on the test thread.
    QtUiDispatcher dispatcher;
    std::unique_ptr<test::SimSession> link;

    // Replaces the base SetUp rather than calling it: the simulated session is filled with the
    // widest values and connected first, then the base steps repeat with this session and
    // dispatcher.
    void SetUp() override {
        link = std::make_unique<test::SimSession>(0, &dispatcher);
        test::WidestValues(link->sim);
        ASSERT_TRUE(link->Connect());
        test::App();
        test::CopyProgramFiles(dir);
        Skin::Load(qapp, QString::fromStdString(dir.path()));
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        context = PageContext{&app, link->session.get(), &modals, &dispatcher, nullptr, nullptr};
        window = std::make_unique<MainWindow>(context);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The base teardown destroys the window before the link is reset, so no page outlives the
        // session it uses.
        PageGalleryUiTest::TearDown();
        link.reset();
    }

    // Returns the visible control on the shown page with this controlId, or null; controls without
    // the property read as 0.
    QWidget* Control(int id) const {
        QScrollArea* area = VisiblePageArea();
        if (!area) return nullptr;
        for (QWidget* w : area->widget()->findChildren<QWidget*>())
            if (w->property("controlId").toInt() == id && w->isVisibleTo(area->widget())) return w;
        return nullptr;
    }
    // Presses the page's read buttons, as the installer would, and waits
    // for the answers carried back to this thread.
    void Read(std::initializer_list<int> buttons) {
        for (int id : buttons) {
            auto* button = qobject_cast<QAbstractButton*>(Control(id));
            // Ids absent or hidden on the shown page are passed over, so one list can serve both
            // environment variants.
            if (!button) continue;
            button->click();
            // A fixed wait of 20 rounds of event processing with 5 ms sleeps, about 100 ms per
            // button, rather than a condition.
            for (int i = 0; i < 20; ++i) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    void CheckValues(const std::string& name) {
        QApplication::processEvents();
        // Edits are searched across the whole window, not only the page area, so any visible edit
        // outside the page counts too.
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (!edit->isVisible() || qobject_cast<QLineEdit*>(edit->parentWidget())) continue;
            const std::string cut = CutEditText(edit);
            if (!cut.empty())
                ADD_FAILURE() << name << ": control " << edit->property("controlId").toInt() << " "
                              << edit->objectName().toStdString() << ": " << cut;
        }
        for (QTreeWidget* list : window->findChildren<QTreeWidget*>()) {
            if (!list->isVisible()) continue;
            for (const std::string& cut : CutListCells(list))
                ADD_FAILURE() << name << ": list " << list->property("controlId").toInt() << " "
                              << list->objectName().toStdString() << ": " << cut;
        }
        // The page-level checks and the screenshot follow the value checks.
        Check(name);
    }
};

TEST_F(ReadPageGalleryUiTest, EveryValueIsShownWholeAfterTheReads) {
    // The read buttons of each page by its template; pages without any are
    // checked as they show the session's values.
    const std::map<int, std::vector<int>> reads = {
        {130, {1407, 1131, 1256, 1187, 1000}},  // LAN: OVGR chosen, refresh, get data, SCB, relay
        {216, {1003, 1004, 1011, 1012, 1013}},  // power settings
        {226, {1001}},                          // protocol
        {238, {1432}},                          // remote control
        {300, {310, 1188}},                     // inverter addresses, options
        {107, {1504, 1186}},                    // meter registers and values
        {221, {1378}},                          // environment, both variants
        {231, {1378}},
    };
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        const std::string suffix = std::string("-") + (std::string(language) == "English" ? "en" : "zh");
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            const int templateId = pages[static_cast<size_t>(index)]->templateId;
            // Template 400 is the monitor, skipped as its comment says.
            if (templateId == 400) continue;  // the monitor draws, it shows no texts to cut
            window->Presenter().Navigate(index);
            QApplication::processEvents();
            if (auto it = reads.find(templateId); it != reads.end())
                for (int id : it->second) Read({id});
            char name[64];
            // Names read "read-page-<position>-<templateId>", e.g. "read-page-1-130", before the
            // language suffix.
            std::snprintf(name, sizeof name, "read-page-%d-%d", index + 1, templateId);
            CheckValues(name + suffix);
        }
    }
}

// The standard buttons of every message box speak the chosen language.
TEST_F(PageGalleryUiTest, MessageBoxButtonsSpeakTheChosenLanguage) {
    ButtonTextTranslator translator(app);
    // The translator stays installed only for this test and is removed at its end.
    QCoreApplication::installTranslator(&translator);
    struct Case {
        const char* language;
        const char *ok, *cancel, *yes, *no;
    };
    // Chinese comes first, so the English case proves the texts change back rather than keep a
    // default.
    for (const Case& c : {Case{"Chinese", "确定", "取消", "是", "否"}, Case{"English", "OK", "Cancel", "Yes", "No"}}) {
        SCOPED_TRACE(c.language);
        window->Presenter().SwitchLanguageByFlag(c.language);
        QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        // The '&' mnemonic marker is stripped before comparing.
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.ok));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.cancel));
        EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.yes));
        EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.no));
    }
    QCoreApplication::removeTranslator(&translator);
}

// The texts of every page in English and in Chinese: a control that reads
// the same in both is a text that was not translated, unless it is a name,
// a number or a unit.
TEST_F(PageGalleryUiTest, NoControlKeepsItsEnglishTextInChinese) {
    // Texts are exempt when they match an entry here after trimming.
    const std::set<QString> sameInBoth = {
        // Names of functions, protocols and parts.
        "IEC60870-5-104",
        "DERAVM",
        "MODBUS",
        "Modbus",
        "OVGR",
        "RPR",
        "OVGR/RPR",
        "DRED",
        "RCR",
        "ARCB",
        "DHCP",
        "DNS",
        "IP",
        "CT",
        "PT",
        "CT:",
        "PT:",
        "RTU1:",
        "RTU2:",
        "COM1-RTU:",
        "COM2-RTU:",
        "COM3-RTU:",
        "COM4-RTU:",
        "104TimingIp:",
        "agc1 ip:",
        "agc2 ip:",
        "COM1",
        "COM2",
        "COM3",
        "SN",
        "APN",
        "APN:",
        "Part1",
        "Part2",
        "Part3",
        "Part4",
        "Harvo",
        "GPRS",
        "LAN",
        "English",
        // Units.
        "V",
        "A",
        "W",
        "VA",
        "VAR",
        "kW",
        "KW",
        "kWh",
        "Kvar",
        "kvar",
        "Hz",
        "%",
        "S",
        "s",
        "ms",
        "m/s",
        "W/m2",
        "W/㎡",
        "MJ/m2",
        "*0.5s",
        "[-0.99,-0.8]U[0.8,1]",
        "[-0.99,-0.9]U[0.9,1]",
        // File formats.
        "CSV...",
        "PNG...",
        "MJ/㎡",
        "°",
        "℃",
        "0~Pr(KW)",
        "0~110(%)",
        "(2~600S)",
    };
    // Keys join template id, controlId and the child's ordinal; the ordinal counts hidden children
    // too, and it tells apart controls whose controlId reads as 0.
    auto texts = [&] {
        std::map<std::string, QString> out;
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            window->Presenter().Navigate(index);
            QApplication::processEvents();
            QScrollArea* area = VisiblePageArea();
            if (!area) continue;
            int ordinal = 0;
            for (QWidget* w : area->widget()->findChildren<QWidget*>()) {
                ++ordinal;
                if (!w->isVisibleTo(area->widget())) continue;
                const std::string key = std::to_string(pages[static_cast<size_t>(index)]->templateId) + " control " +
                                        std::to_string(w->property("controlId").toInt()) + " #" +
                                        std::to_string(ordinal);
                // Labels, buttons and group titles give one text each; a list gives each column
                // heading under its own key.
                if (auto* label = qobject_cast<QLabel*>(w))
                    out[key] = label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(w))
                    out[key] = button->text();
                else if (auto* group = qobject_cast<QGroupBox*>(w))
                    out[key] = group->title();
                else if (auto* list = qobject_cast<QTreeWidget*>(w))
                    for (int c = 0; c < list->columnCount(); ++c)
                        out[key + " heading " + std::to_string(c)] = list->headerItem()->text(c);
            }
        }
        return out;
    };
    window->Presenter().SwitchLanguageByFlag("English");
    const auto english = texts();
    window->Presenter().SwitchLanguageByFlag("Chinese");
    const auto chinese = texts();
    // Equal counts alone do not prove the same keys, so each English key is looked up below.
    ASSERT_EQ(english.size(), chinese.size());
    for (const auto& [key, text] : english) {
        const QString trimmed = text.trimmed();
        // Exemption is judged on the trimmed text, but the comparison with Chinese uses the text
        // as it stands.
        if (trimmed.isEmpty() || sameInBoth.count(trimmed)) continue;
        bool letters = false;
        for (QChar c : trimmed) letters = letters || c.isLetter();
        // Texts without a single letter, such as numbers, ranges and signs, are skipped.
        if (!letters) continue;  // numbers, ranges and signs
        const auto it = chinese.find(key);
        // A key missing from the Chinese pass is not reported here.
        if (it != chinese.end() && it->second == text)
            ADD_FAILURE() << key << " reads '" << text.toStdString() << "' in both languages";
    }
}

}  // namespace
}  // namespace kelvora
