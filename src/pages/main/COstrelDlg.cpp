/*
 * Runs the main window. A row of navigation buttons shows one page at a time out of pageTable_,
 * the flag buttons and the system menu switch the language and relabel every page, an event list
 * mirrors the app's events, and a logger panel shows connection state, serial, version and an
 * inverter list. OnInitDialog has to run first: it registers the window in the context, builds
 * every page and fills pageTable_, which the navigation and language methods index without checks.
 * Two timers keep the panel current from the session, and a message swaps which environment page
 * sits behind its navigation button.
 */
#include "pages/main/COstrelDlg.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/AppContext.h"
#include "link/text_format.h"
#include "pages/dialogs/CAboutDlg.h"
#include "pages/dialogs/TarnSyncTimeDlg.h"

namespace kelvora {

using namespace mainwin;

namespace {
// The two environment variants, which message 1229 puts behind the
// environment navigation button: one RTU address per sensor (the start) or
// one for all sensors.
constexpr int kEnvironmentTemplate = 231, kEnvironmentSingleTemplate = 221;
// Event list column widths; they are applied again after every refill and relabel.
constexpr int kEventTimeWidth = 55, kEventMessageWidth = 753;
constexpr int kOrderWidth = 45, kSerialWidth = 115;

// Controls the logger panel enables and disables together.
constexpr ControlId kPanelControls[] = {kStatusLabel,  kStatusEdit,  kSerialLabel, kSerialEdit,
                                        kVersionLabel, kVersionEdit, kLoggerReset, kParaSet,
                                        kSetTime,      kCountsLabel, kCounts,      kGet};

// Zero-padded to two digits: 3 gives "03", while 123 stays "123".
std::string Format2(int value) { return FormatText("%02d", value); }
}  // namespace

// Keeps the last two characters behind "V1.": "0317" gives "V1.17" and "5" gives "V1.5". An empty
// version stays empty, so the field shows nothing.
std::string VersionDisplayText(const std::string& firmwareVersion) {
    if (firmwareVersion.empty()) return firmwareVersion;
    const size_t keep = firmwareVersion.size() < 2 ? firmwareVersion.size() : 2;
    return "V1." + firmwareVersion.substr(firmwareVersion.size() - keep);
}

// One entry per serial, in order of first appearance. A later report with status 1 replaces the
// entry and moves it to the end, and any other repeat is dropped. For reports A(0), B(1), A(1) the
// result is B(1), A(1); for A(1), A(0) it is A(1). Because merged never holds a serial twice, the
// search finds at most one match.
std::vector<InverterEntry> MergeInverterReports(const std::vector<InverterEntry>& reports) {
    std::vector<InverterEntry> merged;
    for (const InverterEntry& e : reports) {
        bool found = false;
        for (size_t i = 0; i < merged.size();) {
            if (merged[i].serial != e.serial) {
                ++i;
                continue;
            }
            found = true;
            if (e.status == 1) {
                merged.erase(merged.begin() + static_cast<long>(i));
                merged.push_back(e);
                // The moved entry is now behind i; it must not be compared again.
                break;
            }
            ++i;
        }
        if (!found) merged.push_back(e);
    }
    return merged;
}

// Replaces only the first %1 with the address and then the first %2 with the attempt; missing
// marks leave the text as it is. The format "%1 try %2" with the address "host" and attempt 3
// gives "host try 3".
std::string ConnectingText(const std::string& format, const std::string& address, int attempt) {
    // Placeholders, not a printf format: the text comes from a language file.
    std::string text = format;
    const std::pair<std::string, std::string> fields[] = {{"%1", address}, {"%2", std::to_string(attempt)}};
    for (const auto& [mark, value] : fields) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
}

COstrelDlg::COstrelDlg(PageContext& context) : Page(context, kTemplateId) {
    const auto navigation = NavigationPages();
    for (size_t i = 0; i < navigation.size(); ++i)
        OnClick(navigation[i]->navigationButton, [this, i] { Navigate(static_cast<int>(i)); });
    OnClick(kChineseFlag, [this] { SwitchLanguageByFlag("Chinese"); });
    OnClick(kEnglishFlag, [this] { SwitchLanguageByFlag("English"); });
    OnClick(kClearLog, [this] { ClearEventLog(); });
    OnClick(kGet, [this] { RefreshInverterStatusList(); });
    OnClick(kSetTime, [this] { SetTime(); });
    OnMessage(kMsgEnvironmentToMain,
              [this](uintptr_t w, intptr_t) { return OnEnvironmentVariant(static_cast<EnvironmentVariant>(w)); });
    // Bound to the edits; UpdateData(false) copies these strings into them.
    BindText(kSerialEdit, &serialText_);
    BindText(kVersionEdit, &versionText_);
}

COstrelDlg::~COstrelDlg() {
    // Nobody may reach this window through the context once it is gone; the
    // pages leave the window table themselves.
    if (auto* app = Context().app) app->SetEventListRefresher(nullptr);
    // Cleared only if the context still points here, so a newer main window stays registered.
    if (Context().mainWindow == this) Context().mainWindow = nullptr;
}

void COstrelDlg::OnInitDialog() {
    Context().mainWindow = this;
    // The refresher captures this; the destructor removes it again.
    if (auto* app = Context().app) app->SetEventListRefresher([this] { RefreshEventList(); });

    // System menu: About, Close, Minimise, Maximise and the language pop-up.
    View().SetSystemMenu({
        MenuEntry{0, {}, true, false, {}},
        MenuEntry{kAboutCommand, Text("IDC_ABOUTBOX"), false, false, {}},
        MenuEntry{0, {}, true, false, {}},
        MenuEntry{kScClose, Text("IDC_CLOSE"), false, false, {}},
        MenuEntry{kScMinimize, Text("IDC_MIN"), false, false, {}},
        MenuEntry{kScMaximize, Text("IDC_MAX"), false, false, {}},
        MenuEntry{0, {}, true, false, {}},
        MenuEntry{kLanguageMenu,
                  Text("IDC_LANGUAGE_SETTING"),
                  false,
                  false,
                  {MenuEntry{kEnglishCommand, Text("IDC_ENGLISH"), false, false, {}},
                   MenuEntry{kChineseCommand, Text("IDC_CHINESE"), false, false, {}}}},
    });
    View().SetMenuCheck(kChineseCommand, LanguageIsChinese());
    View().SetMenuCheck(kEnglishCommand, !LanguageIsChinese());
    SetFlagImages();

    View().InsertListColumn(kInverterList, 0, Text("IDC_STATIC_GPRS_INVERTER_LIST_ORDER"), kOrderWidth);
    View().InsertListColumn(kInverterList, 1, Text("IDC_STATIC_GPRS_INVERTER_LIST_SN"), kSerialWidth);
    // The status column is sized to its header text.
    View().InsertListColumn(kInverterList, 2, Text("IDC_STATIC_GPRS_INVERTER_LIST_STATUS"), kListAutoSizeUseHeader);

    // Needs the session for the status text and the raw inverter rows; page labels are not touched
    // here.
    RelabelMainWindow();

    if (auto* session = Context().session) {
        serialText_ = session->SerialNumber();
        versionText_ = VersionDisplayText(session->FirmwareVersion());
    }

    // Must come before anything that indexes pageTable_: showing pages, ChooseStartPage and
    // SetNavigationImage.
    CreatePages();
    // Only the first navigation page is visible at first; ChooseStartPage may switch to the
    // second.
    for (int i = 0; i < static_cast<int>(pageTable_.size()); ++i) pageTable_[i]->ShowWindow(i == 0);
    ChooseStartPage();
    // Buttons 0 and 1 get their images from ChooseStartPage; the rest start unselected.
    for (int i = 2; i < static_cast<int>(pageTable_.size()); ++i) SetNavigationImage(i, false);

    // Copies serialText_ and versionText_ into the edits.
    UpdateData(false);

    View().InsertListColumn(kEventList, 0, Text("IDC_BUTTON_MAIN_PAGE_TIME"), kEventTimeWidth);
    View().InsertListColumn(kEventList, 1, Text("IDC_BUTTON_MAIN_PAGE_MESSAGE"), kEventMessageWidth);

    LogEventPair("Welcome to use Kelvora!", "欢迎使用Kelvora!");
    // The panel stays disabled until UpdateConnectionDisplay sees a connected session.
    EnableInfoPanel(false);
    View().SetTimer(kPanelTimer, kPanelPeriodMs);
    if (TarnDataLog* session = Context().session)
        View().SetText(kAddressText, session->IpAddress() + ":" + std::to_string(session->Port()));
    View().SetTimer(kConnectionWatchTimer, kConnectionWatchPeriodMs);
}

// Creates a page for every catalogue entry, gives it a view when a host exists, registers it when
// the entry names a slot, and initialises it. pages_ owns the pages, and pageTable_ holds pointers
// into it in navigation order. A navigation template missing from the catalogue leaves a null
// entry.
void COstrelDlg::CreatePages() {
    pages_.clear();
    for (const PageEntry& entry : PageCatalogue()) {
        std::unique_ptr<Page> page = CreateCataloguePage(entry, Context());
        if (Context().host) Context().host->CreatePageView(*page);
        if (entry.slot) Context().windows.Register(*entry.slot, page.get());
        page->OnInitDialog();
        pages_.push_back(std::move(page));
    }
    pageTable_.clear();
    for (const PageEntry* entry : NavigationPages()) pageTable_.push_back(PageByTemplate(entry->templateId));
    Context().windows.Register(PageSlot::MainWindow, this);
}

// Logger version 2 starts on the second page with GPRS enabled and focused. Version 0 starts on
// the first page with GPRS disabled, and other versions start on the first page without touching
// GPRS. pageTable_ needs at least two entries.
void COstrelDlg::ChooseStartPage() {
    const int version = Context().session ? Context().session->LoggerVersion() : 0;
    currentPage_ = 0;
    if (version == 2) {
        currentPage_ = 1;
        pageTable_[0]->ShowWindow(false);
        pageTable_[1]->ShowWindow(true);
        SetNavigationImage(0, false);
        SetNavigationImage(1, true);
        View().Enable(kGprsButton, true);
        View().SetFocus(kGprsButton);
        return;
    }
    // Every other version starts on the LAN page; only version 0 says
    // anything about GPRS, but no button is ever left without its image.
    SetNavigationImage(0, true);
    SetNavigationImage(1, false);
    if (version == 0) {
        View().Enable(kGprsButton, false);
        View().SetFocus(kLanButton);
    }
}

// Null for any index outside the table.
Page* COstrelDlg::PageAt(int index) const {
    if (index < 0 || index >= static_cast<int>(pageTable_.size())) return nullptr;
    return pageTable_[index];
}

// First page with that template id, or null when there is none.
Page* COstrelDlg::PageByTemplate(int templateId) const {
    for (const auto& p : pages_)
        if (p->TemplateId() == templateId) return p.get();
    return nullptr;
}

// Picks one of the entry's four images from selection and language. The index is not
// range-checked.
void COstrelDlg::SetNavigationImage(int index, bool selected) {
    const PageEntry& entry = *NavigationPages()[index];
    const NavigationImages& images = entry.images;
    const bool chinese = LanguageIsChinese();
    const int image = selected ? (chinese ? images.selectedChinese : images.selectedOther)
                               : (chinese ? images.unselectedChinese : images.unselectedOther);
    View().SetImage(entry.navigationButton, image);
}

void COstrelDlg::PaintNavigation() {
    for (int i = 0; i < static_cast<int>(pageTable_.size()); ++i) SetNavigationImage(i, i == currentPage_);
}

void COstrelDlg::SetFlagImages() {
    const bool chinese = LanguageIsChinese();
    View().SetImage(kChineseFlag, chinese ? kChineseFlagActive : kChineseFlagInactive);
    View().SetImage(kEnglishFlag, chinese ? kEnglishFlagInactive : kEnglishFlagActive);
}

// Out-of-range indices are ignored, and the current page is left as it was.
void COstrelDlg::Navigate(int index) {
    if (index < 0 || index >= static_cast<int>(pageTable_.size())) return;
    currentPage_ = index;
    PaintNavigation();
    // Hide first, so that the page area never shows two pages.
    for (int i = 0; i < static_cast<int>(pageTable_.size()); ++i)
        if (i != index) pageTable_[i]->ShowWindow(false);
    pageTable_[index]->ShowWindow(true);
    View().SetFocus(kWindowItself);
}

// Unlike the menu path, this also repaints the navigation and flag images for the new language.
void COstrelDlg::SwitchLanguageByFlag(const std::string& language) {
    if (auto* app = Context().app) app->SelectLanguage(language);
    ApplyLanguage();
    PaintNavigation();
    View().SetFocus(NavigationPages()[currentPage_]->navigationButton);
    SetFlagImages();
    View().SetFocus(kWindowItself);
}

void COstrelDlg::SwitchLanguageByMenu(const std::string& language) {
    if (auto* app = Context().app) app->SelectLanguage(language);
    // The images of the navigation and flag buttons stay until the next click.
    ApplyLanguage();
}

bool COstrelDlg::OnSysCommand(int command) {
    // The low four bits are masked off before comparing with the About command.
    if ((command & 0xFFF0) == kAboutCommand) {
        CAboutDlg about(Context());
        if (Context().modals) Context().modals->RunModal(about);
        return true;
    }
    switch (command) {
        case kChineseCommand:
            SwitchLanguageByMenu("Chinese");
            return true;
        case kEnglishCommand:
            SwitchLanguageByMenu("English");
            return true;
        default:
            // Returning false passes the command on to default handling.
            return false;  // minimise, close and the rest: the window's own handling
    }
}

// The current page is relabelled and its data pushed first, and then every page is relabelled, the
// current one a second time. currentPage_ must index pageTable_ and is not checked.
void COstrelDlg::ApplyLanguage() {
    RelabelMainWindow();

    Page* current = pageTable_[currentPage_];
    if (current) {
        current->ApplyLanguage();
        current->UpdateData(false);
    }
    // Every page, also the environment variant the navigation does not show now.
    for (const auto& page : pages_) page->ApplyLanguage();

    RelabelSystemMenu();
    RefreshEventList();
}

void COstrelDlg::RelabelMainWindow() {
    RelabelControls();

    if (TarnDataLog* session = Context().session) {
        const int state = session->GetConnectionState();
        // Other states leave the previous status text in place.
        if (state == kDisconnected || state == kConnected) View().SetText(kStatusEdit, ConnectionStatus(state));
        // The session's raw entries, duplicates included; the counts stay.
        FillInverterRows(session->Core().inverterList);
    }

    View().SetListColumnText(kEventList, 0, Text("IDC_BUTTON_MAIN_PAGE_TIME"));
    View().SetListColumnText(kEventList, 1, Text("IDC_BUTTON_MAIN_PAGE_MESSAGE"));
    View().SetListColumnWidth(kEventList, 0, kEventTimeWidth);
    View().SetListColumnWidth(kEventList, 1, kEventMessageWidth);
    SetInverterHeaders();
    View().Repaint();
}

void COstrelDlg::SetInverterHeaders() {
    View().SetListColumnText(kInverterList, 0, Text("IDC_STATIC_GPRS_INVERTER_LIST_ORDER"));
    View().SetListColumnText(kInverterList, 1, Text("IDC_STATIC_GPRS_INVERTER_LIST_SN"));
    View().SetListColumnText(kInverterList, 2, Text("IDC_STATIC_GPRS_INVERTER_LIST_STATUS"));
    View().SetListColumnWidth(kInverterList, 0, kOrderWidth);
    View().SetListColumnWidth(kInverterList, 1, kSerialWidth);
    View().SetListColumnWidth(kInverterList, 2, kListAutoSizeUseHeader);
}

void COstrelDlg::RelabelSystemMenu() {
    View().SetMenuText(kScClose, Text("IDC_CLOSE"));
    View().SetMenuText(kEnglishCommand, Text("IDC_ENGLISH"));
    View().SetMenuText(kChineseCommand, Text("IDC_CHINESE"));
    View().SetMenuText(kAboutCommand, Text("IDC_ABOUTBOX"));
    View().SetMenuText(kScMinimize, Text("IDC_MIN"));
    View().SetMenuText(kScMaximize, Text("SC_MAXIMIZE"));
    View().SetMenuText(kLanguageMenu, Text("IDC_LANGUAGE_SETTING"));
    View().SetMenuCheck(kChineseCommand, LanguageIsChinese());
    View().SetMenuCheck(kEnglishCommand, !LanguageIsChinese());
}

// Rebuilds the list from the app's events, in order, and scrolls to the last one. Without an app
// the list is left empty.
void COstrelDlg::RefreshEventList() {
    View().DeleteAllListRows(kEventList);
    if (auto* app = Context().app) {
        const auto& events = app->CurrentEvents();
        for (int i = 0; i < static_cast<int>(events.size()); ++i) {
            View().InsertListRow(kEventList, i, events[i].time);
            View().SetListItemText(kEventList, i, 1, events[i].text);
        }
    }
    View().SetListColumnWidth(kEventList, 0, kEventTimeWidth);
    View().SetListColumnWidth(kEventList, 1, kEventMessageWidth);
    View().ScrollListToEnd(kEventList);
}

void COstrelDlg::ClearEventLog() {
    // The on-screen rows are cleared even when there is no app to clear the events.
    View().DeleteAllListRows(kEventList);
    if (auto* app = Context().app) app->ClearEvents();
}

void COstrelDlg::EnableInfoPanel(bool enable) {
    for (ControlId id : kPanelControls) View().Enable(id, enable);
}

// The panel timer always redraws. The watch timer redraws only when state, attempt, address or
// port differs from shownConnection_, which UpdateConnectionDisplay records. Other timer ids are
// ignored.
void COstrelDlg::OnTimer(int timerId) {
    if (timerId == kConnectionWatchTimer) {
        // Only a change redraws the panel between its ticks.
        TarnDataLog* session = Context().session;
        if (!session) return;
        const auto now = std::make_tuple(session->GetConnectionState(), session->ConnectAttempt(), session->IpAddress(),
                                         session->Port());
        if (now == shownConnection_) return;
    } else if (timerId != kPanelTimer) {
        return;
    }
    UpdateConnectionDisplay();
    UpdateData(false);
}

// Connected gives the success text. Otherwise, no session or an attempt count of 0 or less gives
// the failure text, and a positive attempt gives the connecting text with the address and attempt
// number.
std::string COstrelDlg::ConnectionStatus(int state) const {
    TarnDataLog* session = Context().session;
    if (state == kConnected) return Text("IDC_CONNECT_SUCCESS_STATUS1");
    const int attempt = session ? session->ConnectAttempt() : 0;
    if (attempt <= 0) return Text("IDC_CONNECT_FAIL_STATUS1");
    return ConnectingText(Text("IDC_CONNECTING_STATUS"), session->IpAddress(), attempt);
}

// The address line and the GPRS button follow the session on every call. Status, serial, version
// and panel change only for disconnected or connected, and other states keep what is shown.
void COstrelDlg::UpdateConnectionDisplay() {
    TarnDataLog* session = Context().session;
    if (!session) return;
    View().Enable(kGprsButton, session->LoggerVersion() == 2);
    const int state = session->GetConnectionState();
    shownConnection_ = std::make_tuple(state, session->ConnectAttempt(), session->IpAddress(), session->Port());
    // Where the session connects, with the port: the user sees what is tried.
    View().SetText(kAddressText, session->IpAddress() + ":" + std::to_string(session->Port()));
    if (state == kDisconnected) {
        View().SetText(kStatusEdit, ConnectionStatus(state));
        // A single space blanks the bound edits.
        serialText_ = " ";
        versionText_ = " ";
        EnableInfoPanel(false);
    } else if (state == kConnected) {
        View().SetText(kStatusEdit, ConnectionStatus(state));
        serialText_ = session->SerialNumber();
        versionText_ = VersionDisplayText(session->FirmwareVersion());
        EnableInfoPanel(true);
    }
}

// Any non-zero status counts as online.
std::string COstrelDlg::StatusText(int status) const { return Text(status != 0 ? "IDC_ONLINE" : "IDC_OFFLINE"); }

void COstrelDlg::FillInverterRows(const std::vector<InverterEntry>& entries) {
    View().DeleteAllListRows(kInverterList);
    for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
        // Order numbers start at 1: the first row shows "01".
        View().InsertListRow(kInverterList, k, Format2(k + 1));
        View().SetListItemText(kInverterList, k, 1, entries[k].serial);
        View().SetListItemText(kInverterList, k, 2, StatusText(entries[k].status));
    }
}

void COstrelDlg::RefreshInverterStatusList() {
    TarnDataLog* session = Context().session;
    if (!session) return;
    // On failure the list and counts stay as they were.
    if (session->GetInverterList() != 0)
        return LogEventPair({"Get Inverter Status List unsuccessfully!", "获取逆变器列表失败!"});
    // Copied, so the merge works on this snapshot of the session's list.
    const std::vector<InverterEntry> reports = session->Core().inverterList;
    if (!reports.empty())
        LogEventPair("Get Inverter Status List Successfully!", "成功获取逆变器列表信息!");
    else
        LogEventPair("Get Successfully!The number of inverter is zero!", "获取成功!逆变器数量为零!");

    const std::vector<InverterEntry> merged = MergeInverterReports(reports);
    FillInverterRows(merged);
    int online = 0, offline = 0;
    // Counts use the merged list: statuses 1, 0, 1 give the text "2/1".
    for (const InverterEntry& e : merged) (e.status != 0 ? online : offline)++;
    if (!merged.empty()) {
        View().SetListColumnWidth(kInverterList, 0, kOrderWidth);
        View().SetListColumnWidth(kInverterList, 1, kSerialWidth);
        View().SetListColumnWidth(kInverterList, 2, kListAutoSizeUseHeader);
    }
    View().SetText(kCounts, FormatText("%d/%d", online, offline));
}

void COstrelDlg::SetTime() {
    TarnDataLog* session = Context().session;
    // Without a session or a modal runner, nothing happens.
    if (!session || !Context().modals) return;
    TarnSyncTimeDlg picker(Context());
    // Only an OK from the picker, which has already stored the clock value in the session, leads
    // to sending it.
    if (Context().modals->RunModal(picker) != kIdOk) return;
    LogOutcome(session->SetLoggerTime(), {"Set Time Successfully!", "设置时间成功!"},
               {"Set Time unsuccessfully!", "设置时间失败!"});
}

// Always returns 0. An unknown variant, a missing page or the page already in place changes
// nothing. Otherwise the environment navigation slot gets the chosen page, and the navigation
// image stays as it is.
long COstrelDlg::OnEnvironmentVariant(EnvironmentVariant variant) {
    int templateId = 0;
    if (variant == EnvironmentVariant::OneAddress)
        templateId = kEnvironmentSingleTemplate;
    else if (variant == EnvironmentVariant::PerSensor)
        templateId = kEnvironmentTemplate;
    else
        return 0;
    const int index = NavigationIndexOf(kEnvironmentTemplate);
    Page* next = PageByTemplate(templateId);
    if (index < 0 || !next || pageTable_[index] == next) return 0;
    Page* previous = pageTable_[index];
    pageTable_[index] = next;
    // The button keeps its place; what it shows changes at once when its
    // page is the one on screen.
    if (currentPage_ == index) {
        previous->ShowWindow(false);
        next->ShowWindow(true);
    }
    return 0;
}

}  // namespace kelvora
