/*
 * Keeps a table from page slot to the window registered there, so that pages can reach each other
 * by slot instead of by pointer. One window may hold several slots. Unregister clears every slot
 * that holds it. Send makes a synchronous call and returns 0 for an empty slot.
 */
#include "pages/contract/PageMessages.h"

#include <algorithm>

namespace kelvora {

void PageWindows::Register(PageSlot slot, PageWindow* window) {
    // A null window empties the slot instead of storing null, so Find never returns a registered
    // null.
    if (window)
        windows_[slot] = window;
    else
        windows_.erase(slot);
}

void PageWindows::Unregister(const PageWindow* window) {
    std::erase_if(windows_, [window](const auto& entry) { return entry.second == window; });
}

PageWindow* PageWindows::Find(PageSlot slot) const {
    auto it = windows_.find(slot);
    return it == windows_.end() ? nullptr : it->second;
}

void PageWindows::TellGroupsRestored(const std::vector<std::string>& groups) const {
    // Copied first: a page's read may change the table (a page built on the way).
    std::vector<PageWindow*> told;
    // A window held in two slots appears once here, so it reads the groups only once. The order
    // follows the PageSlot order of the map.
    for (const auto& [slot, window] : windows_)
        if (std::find(told.begin(), told.end(), window) == told.end()) told.push_back(window);
    for (PageWindow* window : told) window->OnGroupsRestored(groups);
}

long PageWindows::Send(PageSlot slot, int message, uintptr_t wParam, intptr_t lParam) const {
    PageWindow* window = Find(slot);
    return window ? window->OnPageMessage(message, wParam, lParam) : 0;
}

}  // namespace kelvora
