#pragma once
#include "pages/contract/Page.h"

namespace kelvora {

// The size of an exported picture of the monitor, asked before the file
// name: a slide or a report page wants more than the screen shows. A width
// or height that is no number or lies outside its range is refused, naming
// the field, and the dialog stays open.
class MonitorPictureSize : public Page {
public:
    static constexpr int kTemplateId = 401;
    static constexpr ControlId kWidthLabel = 101, kWidth = 102, kHeightLabel = 103, kHeight = 104;
    static constexpr int kMinWidth = 320, kMinHeight = 200, kMaxSide = 8000;

    MonitorPictureSize(PageContext& context, int width, int height)
        : Page(context, kTemplateId), width_(width), height_(height) {}
    PageLayout Layout() const override;
    void OnInitDialog() override;
    void OnOK() override;

    // The size typed, once the dialog ended with OK (else the size given).
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_, height_;
};

}  // namespace kelvora
