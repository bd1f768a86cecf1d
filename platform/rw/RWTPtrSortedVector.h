// Sorted pointer vector in place of the Rogue Wave one: it points at
// elements it does not own, kept in ascending order of *element (operator<
// of T). An element equal to ones already held goes after them, so equal
// elements keep the order in which they were inserted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <class T>
class RWTPtrSortedVector {
public:
    explicit RWTPtrSortedVector(std::size_t capacity = 0) { items_.reserve(capacity); }

    void insert(T* element) {
        const auto after = std::upper_bound(items_.begin(), items_.end(), element,
                                            [](const T* a, const T* b) { return *a < *b; });
        items_.insert(after, element);
    }
    std::size_t entries() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    T* operator[](std::size_t i) const { return items_[i]; }
    // Forgets the pointers; the elements stay their owners'.
    void clear() { items_.clear(); }

private:
    std::vector<T*> items_;
};
