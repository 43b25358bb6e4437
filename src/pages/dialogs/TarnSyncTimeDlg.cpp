/*
 * Lets the user pick a date and time, asks for a second confirmation, and only then stores the
 * value in the session as the clock to set. The OK button and Enter both go through OnConfirm,
 * while Cancel ends the dialog straight away without storing anything.
 */
#include "pages/dialogs/TarnSyncTimeDlg.h"

#include <cstdio>

#include "pages/dialogs/CTimeConfirm.h"
#include "platform/process.h"

namespace kelvora {

DateTime LocalNow() {
    const platform::LocalTime t = platform::NowLocal();
    // The day of the week is carried along so the stored clock value can include it.
    return DateTime{t.year, t.month, t.day, t.hour, t.minute, t.second, t.dayOfWeek};
}

TarnSyncTimeDlg::TarnSyncTimeDlg(PageContext& context) : Page(context, kTemplateId) {
    OnClick(kOkButton, [this] { OnConfirm(); });
    OnClick(kCancelButton, [this] { View().EndDialog(kIdCancel); });
}

PageLayout TarnSyncTimeDlg::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 139;
    l.heightDlu = 62;
    l.caption = "Dialog";
    l.absolute = true;
    l.Add(DateTimePicker(kPicker)).At(12, 12, 115, 14);
    l.Add(Button(kOkButton, "确定").Default()).At(12, 38, 52, 14);
    l.Add(Button(kCancelButton, "取消")).At(75, 38, 52, 14);
    return l;
}

void TarnSyncTimeDlg::OnInitDialog() {
    char key[32];
    // Title text key built from the template id, here "IDD150_Title".
    std::snprintf(key, sizeof key, "IDD%d_Title", kTemplateId);
    View().SetTitle(Text(key));
    View().SetText(kOkButton, Text("IDC_SYNC_TIME_OK"));
    View().SetText(kCancelButton, Text("IDC_SYNC_TIME_CANCEL"));
    View().SetDateTimeFormat(kPicker, kPickerFormat);
    // The picker starts at the current local time.
    View().SetDateTime(kPicker, LocalNow());
}

void TarnSyncTimeDlg::OnConfirm() {
    CTimeConfirm confirm(Context());
    // Without a modal runner, or when the confirmation does not end with OK, nothing is stored and
    // the picker stays open for another try.
    if (!Context().modals || Context().modals->RunModal(confirm) != kIdOk) return;  // stay open
    const DateTime t = View().GetDateTime(kPicker);
    if (Context().session)
        Context().session->SetClockToSet(ClockValue{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second});
    View().EndDialog(kIdOk);
}

}  // namespace kelvora
