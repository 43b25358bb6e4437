#pragma once
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "link/TarnDataLog.h"
#include "pages/contract/Page.h"
#include "pages/main/PageCatalogue.h"
#include "version.h"

namespace kelvora {

// Control ids, commands and images of the main window (template 102).
namespace mainwin {
inline constexpr int kTemplateId = 102;
inline constexpr const char* kTitle = kVersionTitle;
inline constexpr int kWidthDlu = 671, kHeightDlu = 427;

// The navigation buttons, images and pages come from the page catalogue
// (PageCatalogue.h); the GPRS button is the window's own concern too.
inline constexpr ControlId kLanButton = 1188, kGprsButton = 1189;
inline constexpr ControlId kChineseFlag = 1187, kEnglishFlag = 1191;
inline constexpr ControlId kFrame = 1045, kClearLog = 3000, kLogTitle = 1190, kLoggerTitle = 1195,
                           kInverterTitle = 1192;
inline constexpr ControlId kStatusLabel = 2002, kSerialLabel = 1067, kVersionLabel = 1092;
inline constexpr ControlId kStatusEdit = 1205, kSerialEdit = 1206, kVersionEdit = 1207;
inline constexpr ControlId kSetTime = 3001, kParaSet = 1223, kLoggerReset = 1186;
// Opens the link health dialog (the window's view handles it).
inline constexpr ControlId kLinkHealth = 3002;
// The address and port the session connects to, beside the status label.
inline constexpr ControlId kAddressText = 2003;
inline constexpr ControlId kInverterGroup = 1083, kInverterList = 1041, kCountsLabel = 2000, kCounts = 1259,
                           kGet = 1038;
inline constexpr ControlId kEventGroup = 1046, kEventList = 1008;

// System-menu commands.
inline constexpr int kAboutCommand = 16;
inline constexpr int kEnglishCommand = 2000, kChineseCommand = 2001;
// The language pop-up has no command of its own; it is relabelled through this one.
inline constexpr int kLanguageMenu = 0x7F00;

inline constexpr int kPanelTimer = 1;
inline constexpr unsigned kPanelPeriodMs = 3000;
// Between the panel's ticks: redraws the panel as soon as the connection,
// the connection attempt or the address changes.
inline constexpr int kConnectionWatchTimer = 2;
inline constexpr unsigned kConnectionWatchPeriodMs = 250;

// Images (resource numbers): navigation background, section title bar, flags.
inline constexpr int kNavigationBackground = 195, kTitleBar = 197;
inline constexpr int kChineseFlagActive = 202, kChineseFlagInactive = 201;
inline constexpr int kEnglishFlagActive = 200, kEnglishFlagInactive = 203;
}  // namespace mainwin

// "V1." followed by the last two characters of the firmware version text
// (the whole text when shorter); an empty text stays empty.
std::string VersionDisplayText(const std::string& firmwareVersion);

// One row per serial number: a later online report (status 1) replaces an
// earlier report of the same inverter and moves it to the end; a later
// report with any other status never replaces an earlier one.
std::vector<InverterEntry> MergeInverterReports(const std::vector<InverterEntry>& reports);

// The status while the session retries: `format` with %1 replaced by the
// address and %2 by the attempt number.
std::string ConnectingText(const std::string& format, const std::string& address, int attempt);

// The main window: navigation column, hosted pages, logger panel, inverter
// status list, event list and the language switches.
class COstrelDlg : public Page, public MainWindowLink {
public:
    explicit COstrelDlg(PageContext& context);
    ~COstrelDlg() override;

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void OnTimer(int timerId) override;
    // Escape never closes the main window.
    bool OnEscape() override { return true; }
    bool OnSysCommand(int command) override;

    // The relabelling cascade after a language switch.
    void ApplyLanguage() override;
    void RelabelMainWindow();
    void RelabelSystemMenu();

    // MainWindowLink
    void RefreshEventList() override;
    void ClearEventLog() override;

    // Logger panel and inverter status list.
    void EnableInfoPanel(bool enable);
    void UpdateConnectionDisplay();
    void RefreshInverterStatusList() override;
    void SetTime();

    // Navigation and language.
    void Navigate(int index);
    void SwitchLanguageByFlag(const std::string& language);
    void SwitchLanguageByMenu(const std::string& language);

    int CurrentPage() const { return currentPage_; }
    // The page of the page table at `index` (NavigationPages() order).
    Page* PageAt(int index) const;
    Page* PageByTemplate(int templateId) const;
    const std::vector<std::unique_ptr<Page>>& Pages() const { return pages_; }

private:
    // Creates the catalogue's pages with their views and registers their windows.
    void CreatePages();
    void ChooseStartPage();
    void SetNavigationImage(int index, bool selected);
    void PaintNavigation();
    void SetFlagImages();
    void FillInverterRows(const std::vector<InverterEntry>& entries);
    std::string StatusText(int status) const;
    // What the session is doing, for the status edit.
    std::string ConnectionStatus(int state) const;
    void SetInverterHeaders();
    long OnEnvironmentVariant(EnvironmentVariant variant);

    std::vector<std::unique_ptr<Page>> pages_;  // in creation order
    // NavigationPages() order; the environment entry holds the variant message 1229 chose.
    std::vector<Page*> pageTable_;
    int currentPage_ = 0;
    std::string serialText_, versionText_;  // edits 1206 and 1207
    // The connection as the panel last showed it: state, attempt, address, port.
    std::tuple<int, int, std::string, int> shownConnection_{};
};

}  // namespace kelvora
