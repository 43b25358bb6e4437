// Template 102: the main window, placed in dialog units.
#include "pages/main/COstrelDlg.h"

namespace kelvora {

using namespace mainwin;

// Builds the window's control list. At takes left, top, width and height in dialog units, which is
// how the outer frame of 662 by 426 sits inside the 671 by 427 window.
PageLayout COstrelDlg::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = kWidthDlu;
    l.heightDlu = kHeightDlu;
    l.caption = kTitle;
    l.absolute = true;

    // Frames and backgrounds first: later controls are drawn over them.
    l.Add(GroupBox(kFrame, "Config/Debug").Key("IDC_STATIC_MAIN_PAGE_CONFIG")).At(0, 0, 662, 426);
    // The navigation background spans y 14 to 426, behind the page buttons and both flags.
    l.Add(Picture(0, kNavigationBackground)).At(6, 14, 90, 412);
    l.Add(GroupBox(0)).At(500, 17, 159, 89);
    l.Add(GroupBox(kInverterGroup)).At(500, 123, 161, 216);
    l.Add(GroupBox(kEventGroup)).At(100, 351, 560, 75);
    l.Add(Picture(0, kTitleBar)).At(500, 6, 75, 12);
    l.Add(Picture(0, kTitleBar)).At(500, 109, 75, 12);
    l.Add(Picture(0, kTitleBar)).At(153, 338, 75, 12);

    for (const PageEntry* page : NavigationPages()) {
        ControlSpec b = ImageButton(page->navigationButton);
        b.caption = page->name;
        // Each catalogue page gets a 90 by 26 button in the navigation column at its own y,
        // captioned with the page name, in NavigationPages() order.
        l.Add(b).At(6, page->navigationY, 90, 26);
    }
    ControlSpec chinese = ImageButton(kChineseFlag);
    chinese.caption = "??";
    // The two flags share the row at y 401: Chinese from x 11 to 48 and English from x 55 to 92,
    // both inside the background's 6 to 96.
    l.Add(chinese).At(11, 401, 37, 16);
    ControlSpec english = ImageButton(kEnglishFlag);
    english.caption = "??";
    l.Add(english).At(55, 401, 37, 16);

    l.Add(TitleLabel(kLoggerTitle, "DataLogger").Key("IDC_STATIC_HRVINFO")).At(509, 8, 59, 8);
    l.Add(TitleLabel(kInverterTitle, "Inverter List").Key("IDC_STATIC_INVERTERLIST")).At(507, 111, 59, 8);
    l.Add(TitleLabel(kLogTitle, "LOG INFO").Key("IDC_STATIC_LOGINFO")).At(161, 340, 45, 8);

    // Logger panel.
    // The status edit takes the room of the reset button beside it, which is
    // never shown: the retry status and the address fit on its line.
    l.Add(Label(kStatusLabel, "Status").Key("IDC_STATIC_GPRS_HARVO_CONNECT_STATUS")).At(507, 24, 42, 8);
    // The address label ends at x 653, the same right edge as the status edit below it (506 +
    // 147).
    l.Add(Label(kAddressText, "").AlignRight()).At(551, 24, 102, 8);
    l.Add(Edit(kStatusEdit).ReadOnly()).At(506, 33, 147, 12);
    l.Add(Label(kSerialLabel, "Harvo SN").Key("IDC_STATIC_GPRS_DATALOG_SN")).At(507, 48, 90, 8);
    l.Add(Edit(kSerialEdit).ReadOnly()).At(506, 58, 90, 12);
    l.Add(Label(kVersionLabel, "Software Version").Key("IDC_STATIC_GPRS_DATALOG_SOFTWARE_VERSION")).At(507, 73, 90, 8);
    l.Add(Edit(kVersionEdit).ReadOnly()).At(506, 84, 90, 12);
    l.Add(Button(kSetTime, "Set Time").Key("IDC_BUTTON_SYNC_TIME")).At(605, 83, 48, 12);
    // The Link button is shown almost exactly where the hidden parameter button sits, at 604, 57.
    l.Add(Button(kLinkHealth, "Link...").Key("IDC_LINK_HEALTH")).At(605, 58, 48, 12);
    l.Add(Button(kParaSet, "????").Key("IDC_BUTTON_PARA_SET").Hidden()).At(604, 57, 48, 12);
    l.Add(Button(kLoggerReset, "??").Key("IDC_DATALOGGER_RESET").Hidden()).At(604, 33, 48, 12);

    // Inverter status list.
    l.Add(ListControl(kInverterList)).At(505, 133, 150, 169);
    l.Add(Label(kCountsLabel, "OnLine/Offline Amount").Key("IDC_STATIC_ONLINE_NUMBER")).At(509, 308, 83, 8);
    l.Add(Edit(kCounts).ReadOnly()).At(594, 306, 52, 12);
    l.Add(Button(kGet, "Get").Key("IDC_BUTTON_INVERTER_STATUS_FOR_GPRS_GET")).At(506, 321, 141, 15);

    // Event list.
    l.Add(ListControl(kEventList)).At(105, 357, 549, 64);
    // Clear Log spans x 101 to 150, just left of the log title bar that starts at 153.
    l.Add(Button(kClearLog, "Clear Log").Key("IDC_BUTTON_MAIN_PAGE_CLEAR")).At(101, 337, 49, 13);
    return l;
}

}  // namespace kelvora
