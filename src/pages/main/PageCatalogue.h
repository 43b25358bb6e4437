#pragma once
#include <memory>
#include <optional>
#include <span>

#include "pages/contract/Page.h"

namespace kelvora {

using PageFactory = std::unique_ptr<Page> (*)(PageContext&);

template <class P>
std::unique_ptr<Page> MakePage(PageContext& context) {
    return std::make_unique<P>(context);
}

// The navigation button's images: selected or not, in Chinese or any other language.
struct NavigationImages {
    int selectedChinese, selectedOther, unselectedChinese, unselectedOther;
};

// One page the main window hosts. The catalogue is the only list of the
// pages: creation order, the page table and its navigation buttons, images,
// message slots and names all come from it.
struct PageEntry {
    int templateId;
    PageFactory make;              // null: hosted as a placeholder page
    std::optional<PageSlot> slot;  // where messages 1224-1229 reach it
    const char* name;              // English; the navigation caption and the placeholder's title
    const char* chineseName;       // the placeholder's title in Chinese
    // The page's navigation button; 0 for a page created hidden outside the
    // page table (the single-address environment page).
    ControlId navigationButton = 0;
    int navigationY = 0;  // the button's top in dialog units
    NavigationImages images{};
    // The text the button's images carry (the images are drawn by ui/).
    const char* imageLabel = "";
    const char* imageLabelChinese = "";
};

// Every hosted page, in creation order.
std::span<const PageEntry> PageCatalogue();
// The pages of the page table (those with a navigation button), in navigation order.
std::span<const PageEntry* const> NavigationPages();
// Null when the catalogue has no such template.
const PageEntry* FindCatalogueEntry(int templateId);
// The page table index of a template; -1 when it has no navigation button.
int NavigationIndexOf(int templateId);
// The page of a catalogue row: its presenter, or a placeholder page.
std::unique_ptr<Page> CreateCataloguePage(const PageEntry& entry, PageContext& context);

}  // namespace kelvora
