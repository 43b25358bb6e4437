/*
 * Implements version matching, reply recording and the table of handlers indexed by function code.
 * Find returns an entry only when the model's version answers the code. A HandlerContext keeps the
 * last reply its handler chose.
 */
#include "sim/handler_table.h"

#include <algorithm>

namespace kelvora::sim {

bool VersionSet::Contains(int version) const {
    const bool listed = std::find(versions_.begin(), versions_.end(), version) != versions_.end();
    // With listedOnly_ false, the list names exclusions: All() has an empty list and so contains
    // every version, while AllBut({1}) contains every version except 1.
    return listedOnly_ ? listed : !listed;
}

void HandlerContext::ReplyPayload(const Bytes& payload) { ReplyFrame(BuildFrame(function_, payload)); }

void HandlerContext::ReplyFrame(Bytes frame) {
    reply_ = std::move(frame);
    replied_ = true;
}

void HandlerTable::Add(uint8_t function, Handler handler, VersionSet versions) {
    // The first registration stays in place, and the code is recorded so that a clash shows up in
    // Duplicates().
    if (entries_[function]) {
        duplicates_.push_back(function);
        return;
    }
    entries_[function] = HandlerEntry{std::move(handler), std::move(versions)};
}

void HandlerTable::Replace(uint8_t function, Handler handler, VersionSet versions) {
    entries_[function] = HandlerEntry{std::move(handler), std::move(versions)};
}

const HandlerEntry* HandlerTable::Find(uint8_t function, int version) const {
    const auto& entry = entries_[function];
    // A code that has an entry still yields null when its handler is empty or the version is
    // excluded.
    if (!entry || !entry->handler || !entry->versions.Contains(version)) return nullptr;
    return &*entry;
}

std::vector<uint8_t> HandlerTable::Codes() const {
    std::vector<uint8_t> codes;
    // Lists every code that has an entry, in ascending order, whatever versions it answers.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]) codes.push_back(static_cast<uint8_t>(i));
    return codes;
}

}  // namespace kelvora::sim
