#include "link/CountedLock.h"

namespace kelvora {

void CountedLock::Enter() {
    if (HeldByMe()) {
        ++count_;
        return;
    }
    mutex_.lock();
    owner_ = std::this_thread::get_id();
    count_ = 1;
}

void CountedLock::Leave() {
    if (!HeldByMe()) return;
    if (--count_ == 0) {
        owner_ = std::thread::id{};
        mutex_.unlock();
    }
}

}  // namespace kelvora
