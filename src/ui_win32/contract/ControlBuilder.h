#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/contract/FlowPlacement.h"
#include "pages/contract/PageLayout.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// One control made from a layout, with what the view needs to draw and
// address it.
struct BuiltControl {
    ControlId id = 0;
    ControlKind kind = ControlKind::Label;
    HWND hwnd = nullptr;
    int image = 0;                    // Picture and ImageButton
    bool decoration = false;          // frames and pictures: below every other control
    bool groupTitle = false;          // the title bar of a flow group
    bool transparentFrame = false;    // a frame around everything: border and caption only
    uint32_t textColor = 0;           // 0xRRGGBB + 0x1000000 when set
    HFONT ownFont = nullptr;          // a font of its own (deleted with the view)
    ControlSpec::Font fontSpec;       // what the font of its own is made of
    std::optional<DluRect> placedAt;  // placed layouts: where it is, in dialog units
    int minWidthDlu = 0;
    int minWidthPx = 0;
    bool masked = false;
    // Animated pictures.
    bool pictureLoaded = false;
    bool animating = false;
    int frame = 0;
};

struct Built {
    std::vector<std::unique_ptr<BuiltControl>> controls;  // template order
    bool flow = false;
    flow::Flow layout;        // a flow layout as made: indexes into `controls`
    SIZE templateSize{0, 0};  // placed layouts: the template's size in pixels
    SIZE templateDlu{0, 0};   // and in dialog units
    int dpi = 96;             // of the font the controls were made with: what they draw scales with it
};

// Makes the controls of a page's layout as children of `root`: a placed
// layout at its rectangles in dialog units, a flow layout in bands of
// columns of groups, each group a grid of rows (PlaceFlow). Decorations
// (frames, pictures) end below the other controls; the others keep the
// template order, which is their tab order.
Built BuildControls(const PageLayout& layout, HWND root, const DialogFont& font);

// Places a flow layout's controls for a root `availableWidth` wide (0: as
// narrow as they fit; flow::Place has the rules), measured in their fonts.
// Returns the size the controls take.
SIZE PlaceFlow(const Built& built, const DialogFont& font, int availableWidth);

// Gives the controls the fonts of `font` (made for another DPI), their own
// fonts made again, and a placed layout's controls their rectangles in its
// dialog units; a flow layout is placed again by the caller (PlaceFlow).
void RescaleControls(Built& built, const DialogFont& font);

// Registers the window classes of our own controls (frames, pictures).
void RegisterControlClasses();

// Paints what lies below a control that draws no background of its own: the
// colour of the frame or window under it and the pictures it overlaps.
void PaintUnderlay(const Built& built, const BuiltControl& control, HDC dc);
// The colour behind a control: the panel inside a frame, the window elsewhere.
COLORREF BackgroundOf(const Built& built, const BuiltControl& control);

// Lets our own controls in `root` find the rest of the page (null: forget it).
void AttachBuilt(HWND root, const Built* built);

inline constexpr const wchar_t* kPageClass = L"KelvoraPage";
// Sent to the parent of a hosted page's root when the page took another size.
inline constexpr UINT kContentResized = WM_APP + 0x32;
// Registers kPageClass: a plain window whose messages its view handles.
void RegisterPageClass();

}  // namespace kelvora::win
