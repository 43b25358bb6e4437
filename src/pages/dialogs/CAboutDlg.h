#pragma once
#include "pages/contract/Page.h"
#include "version.h"

namespace kelvora {

// The about box of the system menu: icon, name and version, OK.
class CAboutDlg : public Page {
public:
    static constexpr int kTemplateId = 100;
    static constexpr int kIcon = 128;  // the application icon
    static constexpr ControlId kIconId = 1100, kVersionText = 1101;

    explicit CAboutDlg(PageContext& context) : Page(context, kTemplateId) {}
    PageLayout Layout() const override {
        PageLayout l;
        l.templateId = kTemplateId;
        l.widthDlu = 170;
        l.heightDlu = 62;
        l.caption = "About Kelvora";
        l.absolute = true;
        l.Add(Picture(kIconId, kIcon)).At(14, 14, 21, 20);
        l.Add(Label(kVersionText, kVersionTitle)).At(42, 18, 114, 12);
        l.Add(Button(kIdOk, "OK").Default()).At(113, 41, 50, 14);
        return l;
    }
};

}  // namespace kelvora
