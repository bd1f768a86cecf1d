#include "HandleTable.h"

#include <new>

namespace jni {

HandleTable::HandleTable(void (*firstPut)(), std::uint32_t capacity)
    : firstPut_(firstPut), capacity_(capacity < kMaxSlots ? capacity : kMaxSlots) {}

jint HandleTable::handleOf(std::uint32_t index, const Slot& slot) {
    return static_cast<jint>(index << kGenerationBits | slot.generation);
}

jint HandleTable::put(void* p, const Tag& t) {
    if (firstPut_) std::call_once(firstPutDone_, firstPut_);
    if (!p) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        auto [entry, added] = byAddress_.try_emplace(p, 0);
        if (!added) {
            Slot& known = slot(entry->second);
            if (known.tag->isA(t)) return handleOf(entry->second, known);
            if (t.isA(*known.tag)) {
                known.tag = &t;
                return handleOf(entry->second, known);
            }
            // The entry of another object, which ended unobserved: its
            // handle must not reach the object that lives there now.
            releaseSlot(entry->second);
            entry->second = 0;
        }
        const std::uint32_t index = takeSlot();
        if (index == 0) {
            byAddress_.erase(entry);
            return 0;
        }
        entry->second = index;
        Slot& s = slot(index);
        s.object = p;
        s.tag = &t;
        return handleOf(index, s);
    } catch (const std::bad_alloc&) {
        // The map's insert and the slots' growth happen whole or not at
        // all; what can be left is the address's entry, still unnumbered.
        const auto entry = byAddress_.find(p);
        if (entry != byAddress_.end() && entry->second == 0) byAddress_.erase(entry);
        return 0;
    }
}

std::uint32_t HandleTable::takeSlot() {
    if (freeHead_ != 0) {
        const std::uint32_t index = freeHead_;
        freeHead_ = slot(index).nextFree;
        if (freeHead_ == 0) freeTail_ = 0;
        return index;
    }
    if (slots_.size() >= capacity_) return 0;
    slots_.emplace_back();
    return static_cast<std::uint32_t>(slots_.size());
}

void HandleTable::releaseSlot(std::uint32_t index) {
    Slot& s = slot(index);
    s.object = nullptr;
    s.tag = nullptr;
    // After its last generation the slot stays empty for good: a reuse
    // would give it generation 0 again, and its first handle would be live.
    if (++s.generation == kGenerations) return;
    s.nextFree = 0;
    if (freeTail_ != 0) slot(freeTail_).nextFree = index;
    else freeHead_ = index;
    freeTail_ = index;
}

void* HandleTable::find(jint handle, const Tag& wanted) const {
    if (handle <= 0) return nullptr;
    const auto index = static_cast<std::uint32_t>(handle) >> kGenerationBits;
    const auto generation = static_cast<std::uint32_t>(handle) & (kGenerations - 1);
    std::lock_guard<std::mutex> lock(mutex_);
    if (index == 0 || index > slots_.size()) return nullptr;
    const Slot& s = slots_[index - 1];
    if (!s.object || s.generation != generation || !s.tag->isA(wanted)) return nullptr;
    return s.object;
}

bool HandleTable::retire(const void* p) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto entry = byAddress_.find(p);
    if (entry == byAddress_.end()) return false;
    releaseSlot(entry->second);
    byAddress_.erase(entry);
    return true;
}

std::size_t HandleTable::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byAddress_.size();
}

}  // namespace jni
