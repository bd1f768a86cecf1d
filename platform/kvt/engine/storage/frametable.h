// The page cache's map from a page to the frame that holds it: open
// addressing over a power-of-two table at least twice the frame count, so
// a lookup is one hash and mostly one probe in a flat array (a node map
// costs a division and a pointer chase per fix). Deletion shifts later
// entries of the run back, so the table never fills with tombstones. The
// owner's mutex guards it.
#pragma once

#include <cstdint>
#include <vector>

namespace kvt::storage {

template <typename Key, typename Value, typename Hash>
class FrameTable {
public:
    explicit FrameTable(uint32_t entries) {
        size_t capacity = 16;
        while (capacity < size_t(entries) * 2) capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
    }

    Value* find(const Key& key) const {
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.key == key) return s.value;
        }
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }
    // Maps the key (not mapped yet, or mapped to another frame) to `value`.
    void put(const Key& key, Value* value) {
        for (size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.value || s.key == key) {
                s.key = key;
                s.value = value;
                return;
            }
        }
    }
    // Unmaps the key when it maps to `value`.
    void erase(const Key& key, const Value* value) {
        size_t i = home(key);
        for (;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.value) return;
            if (s.key == key) break;
        }
        if (slots_[i].value != value) return;
        // Backward shift: each later entry of the run whose home does not
        // lie in (hole, its place] moves into the hole.
        size_t hole = i;
        for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
            Slot& s = slots_[j];
            if (!s.value) break;
            const size_t h = home(s.key);
            const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
            if (stays) continue;
            slots_[hole] = s;
            hole = j;
        }
        slots_[hole] = Slot{};
    }

private:
    struct Slot {
        Key key{};
        Value* value = nullptr;
    };
    size_t home(const Key& key) const { return Hash{}(key) & mask_; }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

}  // namespace kvt::storage
