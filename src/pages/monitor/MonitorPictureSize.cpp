/*
 * Lays out and runs a small modal dialog that asks for the width and height of an exported
 * picture. Layout places labels, edits and buttons at fixed positions. OnInitDialog fills them
 * with language texts and the starting size. OnOK checks both numbers before storing them and
 * closing.
 */
#include "pages/monitor/MonitorPictureSize.h"

namespace kelvora {

namespace {
// Both sides share kMaxSide, so the accepted width is 320 to 8000 and the accepted height 200 to
// 8000.
const NumberField kWidthField{"IDC_MONITOR_PNG_WIDTH", MonitorPictureSize::kMinWidth, MonitorPictureSize::kMaxSide};
const NumberField kHeightField{"IDC_MONITOR_PNG_HEIGHT", MonitorPictureSize::kMinHeight, MonitorPictureSize::kMaxSide};
}  // namespace

PageLayout MonitorPictureSize::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 160;
    l.heightDlu = 74;
    l.caption = "Picture size";
    l.absolute = true;
    l.Add(Label(kWidthLabel, "Width")).At(10, 12, 60, 10);
    l.Add(Edit(kWidth)).At(76, 10, 70, 14);
    l.Add(Label(kHeightLabel, "Height")).At(10, 32, 60, 10);
    l.Add(Edit(kHeight)).At(76, 30, 70, 14);
    l.Add(Button(kIdOk, "OK").Default()).At(30, 52, 50, 16);
    l.Add(Button(kIdCancel, "Cancel")).At(90, 52, 50, 16);
    return l;
}

void MonitorPictureSize::OnInitDialog() {
    View().SetTitle(Text("IDC_MONITOR_PNG_SIZE"));
    View().SetText(kWidthLabel, Text("IDC_MONITOR_PNG_WIDTH"));
    View().SetText(kHeightLabel, Text("IDC_MONITOR_PNG_HEIGHT"));
    View().SetText(kWidth, std::to_string(width_));
    View().SetText(kHeight, std::to_string(height_));
    View().SetText(kIdOk, Text("IDOK"));
    View().SetText(kIdCancel, Text("IDCANCEL"));
}

void MonitorPictureSize::OnOK() {
    const auto width = ReadTypedWhole(View().GetText(kWidth), kWidthField);
    // A refused width returns before the height is read, so the height is not checked and the
    // dialog stays open.
    if (!width) return;
    const auto height = ReadTypedWhole(View().GetText(kHeight), kHeightField);
    if (!height) return;
    // Stored only after both values pass, so a cancelled or refused dialog leaves the size it was
    // given.
    width_ = static_cast<int>(*width);
    height_ = static_cast<int>(*height);
    View().EndDialog(kIdOk);
}

}  // namespace kelvora
