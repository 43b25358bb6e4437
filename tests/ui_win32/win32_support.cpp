/*
 * Screen capture and layout checks for the Win32 UI tests. CaptureWindow repaints a window and
 * copies its client area off the screen through ReadPixels into a Capture of 0xRRGGBB values;
 * RenderText draws a string in a given font into a memory bitmap and reads it back the same way.
 * SaveBmp writes any Capture as a 24-bit BMP. CutText measures a control's text in the control's
 * own font against its client area, with rules per class. Problems walks every visible descendant
 * of a root and reports controls that stick out of a page or lie under a sibling drawn above them.
 */
#include "win32_support.h"

#include <fstream>
#include <set>
#include <sstream>

#include "ui_win32/contract/ControlBuilder.h"
#include "ui_win32/support/Text.h"

namespace kelvora::test {

// Counts distinct pixel values inside `r`, clamped to the capture's bounds; a rectangle wholly
// outside the capture gives 0.
size_t Capture::Colours(RECT r) const {
    std::set<uint32_t> seen;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(width, r.right); ++x) seen.insert(At(x, y));
    return seen.size();
}

bool Capture::SaveBmp(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    // Each BMP row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, and (15 + 3) &
    // ~3 = 16.
    const uint32_t rowBytes = static_cast<uint32_t>((width * 3 + 3) & ~3);
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + imageBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom row first
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = imageBytes;
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    std::vector<char> row(rowBytes, 0);
    // A positive biHeight makes the file bottom-up, so rows are written from the capture's last
    // row to its first.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = At(x, y);
            // The pixel's low byte, then the middle and high bytes, go out in that order, which is
            // the BMP's blue, green, red order for a 0xRRGGBB value.
            row[static_cast<size_t>(x) * 3] = static_cast<char>(p & 0xFF);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>((p >> 8) & 0xFF);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>((p >> 16) & 0xFF);
        }
        out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    // False if the file could not be opened or any write failed.
    return static_cast<bool>(out);
}

namespace {

// Copies a width × height block of `from` at (x, y) into a 32-bit DIB. The negative height makes
// it top-down, so pixel (x, y) lands at index y * width + x, as Capture::At reads it.
std::vector<uint32_t> ReadPixels(HDC from, int x, int y, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(from);
    HBITMAP bitmap = CreateDIBSection(from, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, from, x, y, SRCCOPY);
    // GDI may batch the BitBlt, so it is flushed before the DIB's memory is read.
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
    // The top byte of a BI_RGB 32-bit pixel carries no colour; clearing it lets pixels compare
    // equal to 0xRRGGBB constants such as the marked colour.
    for (auto& p : pixels) p &= 0xFFFFFF;
    // The old bitmap goes back into the memory DC before the DIB is deleted, since a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

}  // namespace

Capture CaptureWindow(HWND window) {
    // Invalidates and repaints the window and all its children now, then pumps, so pending paints
    // are done before the screen is read.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    // The client area: the frame and caption of a dialog are the window
    // manager's (none under a bare virtual display).
    RECT r{};
    GetClientRect(window, &r);
    // Maps both corners of the client rectangle to screen coordinates, where the screen DC is
    // read.
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    Capture c;
    c.width = r.right - r.left;
    c.height = r.bottom - r.top;
    // What the screen shows there: the window with every child as drawn.
    HDC screen = GetDC(nullptr);
    // The screen is read, not the window, so whatever lies over the window on screen at that
    // moment is captured too.
    c.pixels = ReadPixels(screen, r.left, r.top, c.width, c.height);
    ReleaseDC(nullptr, screen);
    return c;
}

// Draws `text` in black at (2, 2) on a white width × height bitmap in memory; no window is
// involved, so nothing on screen affects the result.
std::vector<uint32_t> RenderText(const std::wstring& text, HFONT font, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, font);
    RECT all{0, 0, width, height};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(memory, RGB(0, 0, 0));
    // Transparent mode keeps the white fill behind the glyphs instead of the DC's background
    // colour.
    SetBkMode(memory, TRANSPARENT);
    TextOutW(memory, 2, 2, text.c_str(), static_cast<int>(text.size()));
    std::vector<uint32_t> pixels = ReadPixels(memory, 0, 0, width, height);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

namespace {

// Class names longer than 63 characters are cut to fit the buffer.
std::wstring ClassOf(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

std::wstring TextOf(HWND w) {
    // One extra character for the terminator GetWindowTextW writes; resizing to the count it
    // returns drops it.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The rectangle `text` takes in `w`'s font: one line each, or broken into
// lines `wrapWidth` wide.
SIZE TextExtent(HWND w, const std::wstring& text, int wrapWidth = 0) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
    // DT_CALCRECT grows the rectangle to fit: on one line the right edge moves out to the text's
    // width; with DT_WORDBREAK the width stays and the bottom moves down. The width is kept at
    // least 1.
    RECT r{0, 0, std::max(1, wrapWidth), 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : 0u));
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT ClientOf(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

// Needs("label", 120, 90) gives "label needs 120 px, has 90".
std::string Needs(const std::string& what, LONG needed, LONG has) {
    return what + " needs " + std::to_string(needed) + " px, has " + std::to_string(has);
}

}  // namespace

// What a control shows of its text, when less than all of it; empty when all.
std::string CutText(HWND w) {
    // Picks the rule by window class: the system classes are matched ignoring case, the own frame
    // class exactly. Any other class gives empty.
    const std::wstring cls = ClassOf(w);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    const RECT room = ClientOf(w);
    const LONG width = room.right - room.left, height = room.bottom - room.top;
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        const std::wstring text = TextOf(w);
        const LONG type = style & SS_TYPEMASK;
        if (text.empty() || type == SS_BITMAP || type == SS_ICON) return {};
        if (type == SS_OWNERDRAW) {  // a group's title: one line, drawn with a margin
            const SIZE s = TextExtent(w, text);
            return s.cx + 8 > width ? Needs("title", s.cx + 8, width) : std::string{};
        }
        if (style & SS_CENTERIMAGE) {  // one line, centred on its row
            const SIZE s = TextExtent(w, text);
            return s.cx > width ? Needs("label", s.cx, width) : std::string{};
        }
        // Plain labels wrap at their client width, so only the wrapped height is compared with the
        // label's height.
        const SIZE wrapped = TextExtent(w, text, width);
        if (wrapped.cy > height) return Needs("label (height)", wrapped.cy, height);
        // A word longer than the line cannot wrap: it is cut at the right.
        std::wistringstream words(text);
        // Words are split on whitespace; one word wider than the label is reported even when the
        // height fits.
        for (std::wstring word; words >> word;)
            if (TextExtent(w, word).cx > width) return "word '" + win::Narrow(word) + "' wider than its label";
        return {};
    }
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        const std::wstring text = TextOf(w);
        if (text.empty()) return {};
        const LONG type = style & BS_TYPEMASK;
        const SIZE s = TextExtent(w, text);
        if (type == BS_OWNERDRAW) return s.cx + 8 > width ? Needs("button", s.cx + 8, width) : std::string{};
        if (type == BS_GROUPBOX) return {};
        // Check boxes and radio buttons: the box, a gap, the text.
        const LONG needed = s.cx + GetSystemMetrics(SM_CXMENUCHECK) + 4;
        return needed > width ? Needs("check box", needed, width) : std::string{};
    }
    if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
        // Multi-line and password edits are not measured.
        if (style & (ES_MULTILINE | ES_PASSWORD)) return {};
        const std::wstring text = TextOf(w);
        if (text.empty()) return {};
        const LRESULT margins = SendMessageW(w, EM_GETMARGINS, 0, 0);
        // The low and high words of EM_GETMARGINS are the left and right margins; 2 px more are
        // added for the edit's own inset.
        const LONG needed = TextExtent(w, text).cx + LOWORD(margins) + HIWORD(margins) + 2;
        return needed > width ? Needs("edit '" + win::Narrow(text) + "'", needed, width) : std::string{};
    }
    if (_wcsicmp(cls.c_str(), WC_COMBOBOXW) == 0) {
        const LRESULT selected = SendMessageW(w, CB_GETCURSEL, 0, 0);
        // No selection (CB_ERR, -1) means nothing shown, so nothing is cut.
        if (selected < 0) return {};
        std::wstring text(static_cast<size_t>(SendMessageW(w, CB_GETLBTEXTLEN, selected, 0)) + 1, L'\0');
        text.resize(
            static_cast<size_t>(SendMessageW(w, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text.data()))));
        // The shown item must fit beside the drop-down button, taken as a vertical scroll bar's
        // width plus 6 px.
        const LONG needed = TextExtent(w, text).cx + GetSystemMetrics(SM_CXVSCROLL) + 6;
        return needed > width ? Needs("combo box '" + win::Narrow(text) + "'", needed, width) : std::string{};
    }
    if (_wcsicmp(cls.c_str(), WC_LISTVIEWW) == 0) {
        HWND header = reinterpret_cast<HWND>(SendMessageW(w, LVM_GETHEADER, 0, 0));
        // The column count comes from the header; a list view without a header is treated as
        // having no columns and passes.
        const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
        const int rows = static_cast<int>(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                wchar_t cell[256] = {};
                LVITEMW item{};
                item.iSubItem = column;
                item.pszText = cell;
                item.cchTextMax = 256;
                SendMessageW(w, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
                if (!cell[0]) continue;
                // Each non-empty cell needs its text width plus 12 px of padding; the first cell
                // that does not fit is the one reported.
                const LONG needed = TextExtent(w, cell).cx + 12;
                const LONG has = static_cast<LONG>(SendMessageW(w, LVM_GETCOLUMNWIDTH, column, 0));
                if (needed > has)
                    return Needs(
                        "cell " + std::to_string(row) + "," + std::to_string(column) + " '" + win::Narrow(cell) + "'",
                        needed, has);
            }
        return {};
    }
    if (cls == L"KelvoraFrame") {  // a group's caption on its border
        const std::wstring text = TextOf(w);
        if (text.empty()) return {};
        const SIZE s = TextExtent(w, text);
        return s.cx + 16 > width ? Needs("frame caption", s.cx + 16, width) : std::string{};
    }
    return {};
}

// Every visible control below `root` whose text is cut, and every one that
// reaches out of `root`'s client area.
std::vector<std::string> Problems(HWND root, int sliver) {
    // The callback is a lambda with no captures, so the root, the sliver and the results reach it
    // through this struct passed as the LPARAM.
    struct Walk {
        HWND root;
        int sliver;
        std::vector<std::string> problems;
    } walk{root, sliver, {}};
    EnumChildWindows(
        root,
        [](HWND w, LPARAM data) -> BOOL {
            auto& seen = *reinterpret_cast<Walk*>(data);
            // Only what is on screen: the control and every window up to the root visible.
            for (HWND up = w; up && up != seen.root; up = GetParent(up))
                if (!(GetWindowLongW(up, GWL_STYLE) & WS_VISIBLE)) return TRUE;
            const int id = GetDlgCtrlID(w);
            const std::string cut = CutText(w);
            // A control ends inside its parent's client area, and no control
            // drawn above it covers its text.
            HWND parent = GetParent(w);
            RECT r{}, inside = ClientOf(parent);
            GetWindowRect(w, &r);
            // The control's screen rectangle is mapped into its parent's client coordinates to
            // compare with `inside` and with its siblings.
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            // Controls whose text CutText finds cut, controls with no text and frames get none of
            // the checks below.
            if (!cut.empty() || TextOf(w).empty() || ClassOf(w) == L"KelvoraFrame") return TRUE;
            // Reaching out of the client area is checked only for controls whose parent is a page
            // window.
            if (ClassOf(parent) == win::kPageClass && (r.right > inside.right || r.bottom > inside.bottom))
                seen.problems.push_back("control " + std::to_string(id) + " reaches out of its page");
            // GW_HWNDPREV walks the siblings that come before `w` in z-order, which are drawn
            // above it; hidden ones, frames and pictures are passed over.
            for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
                const std::wstring cls = ClassOf(above);
                if (!IsWindowVisible(above) || cls == L"KelvoraFrame" || cls == L"KelvoraPicture") continue;
                RECT a{}, overlap{};
                GetWindowRect(above, &a);
                MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&a), 2);
                if (IntersectRect(&overlap, &a, &r) &&
                    // a sliver of a neighbour's border is no cover
                    overlap.right - overlap.left > seen.sliver && overlap.bottom - overlap.top > seen.sliver)
                    seen.problems.push_back("control " + std::to_string(id) + " is covered by control " +
                                            std::to_string(GetDlgCtrlID(above)));
            }
            // TRUE keeps the enumeration going over every descendant.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.problems;
}

}  // namespace kelvora::test
