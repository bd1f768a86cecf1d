// Value list in place of the Rogue Wave value list, with guarded destruction:
// every element is destroyed under a catch-all, and a throwing element
// destructor costs one sentence in "exception.log" instead of an exception
// leaving a destructor. Elements live on the heap behind a vector of pointers,
// so positional access is constant time and the list ends empty whatever the
// elements do.
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "exceptionlog.h"

template <class T>
class RWTValSlist {
    using Slots = std::vector<T*>;

    // Iterator over the elements (the slots hold pointers; this hides them).
    template <class Elem, class SlotIt>
    class Iter {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Elem*;
        using reference = Elem&;

        Iter() = default;
        explicit Iter(SlotIt it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return *it_; }
        Iter& operator++() { ++it_; return *this; }
        Iter operator++(int) { Iter t = *this; ++it_; return t; }
        Iter& operator--() { --it_; return *this; }
        Iter& operator+=(difference_type n) { it_ += n; return *this; }
        Iter operator+(difference_type n) const { return Iter(it_ + n); }
        difference_type operator-(const Iter& o) const { return it_ - o.it_; }
        bool operator==(const Iter& o) const { return it_ == o.it_; }
        bool operator!=(const Iter& o) const { return it_ != o.it_; }

    private:
        SlotIt it_{};
    };

public:
    using value_type = T;
    using iterator = Iter<T, typename Slots::iterator>;
    using const_iterator = Iter<const T, typename Slots::const_iterator>;

    RWTValSlist() = default;
    RWTValSlist(const RWTValSlist& o) { appendAll(o); }
    RWTValSlist(RWTValSlist&& o) noexcept : slots_(std::move(o.slots_)) { o.slots_.clear(); }
    RWTValSlist& operator=(const RWTValSlist& o) {
        if (this != &o) {
            RWTValSlist copy(o);
            swap(copy);
        }
        return *this;
    }
    RWTValSlist& operator=(RWTValSlist&& o) noexcept {
        if (this != &o) {
            clearAndDestroy();
            slots_ = std::move(o.slots_);
            o.slots_.clear();
        }
        return *this;
    }
    // The list-level guard of the value lists: clearAndDestroy already guards
    // every element, and whatever else could throw on the way is reported
    // with the list's own sentence rather than leaving the destructor.
    ~RWTValSlist() {
        try {
            clearAndDestroy();
        } catch (...) {
            rw::appendExceptionLog("EXCEPTION IN DESTRUCTOR OF RWTValSlist:clear method");
        }
    }

    void swap(RWTValSlist& o) noexcept { slots_.swap(o.slots_); }

    // Destroys every element, each under its own catch-all; the list ends empty.
    void clearAndDestroy() noexcept {
        for (T* p : slots_) destroyOne(p);
        slots_.clear();
    }
    void clear() noexcept { clearAndDestroy(); }

    std::size_t entries() const { return slots_.size(); }
    std::size_t size() const { return slots_.size(); }
    bool isEmpty() const { return slots_.empty(); }

    void insert(const T& v) { append(v); }  // the Rogue Wave insert appends
    void append(const T& v) { insertAt(slots_.size(), v); }
    void append(T&& v) {
        makeRoom();
        slots_.push_back(new T(std::move(v)));
    }
    void prepend(const T& v) { insertAt(0, v); }
    void insertAt(std::size_t i, const T& v) {
        makeRoom();  // after this the insert cannot throw, so the new element never leaks
        slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(i), new T(v));
    }

    // Positional access by zero-based index; callers pass only i < entries().
    T& at(std::size_t i) { return *slots_.at(i); }
    const T& at(std::size_t i) const { return *slots_.at(i); }
    T& operator[](std::size_t i) { return *slots_[i]; }
    const T& operator[](std::size_t i) const { return *slots_[i]; }
    T& first() { return *slots_.front(); }
    const T& first() const { return *slots_.front(); }
    T& last() { return *slots_.back(); }
    const T& last() const { return *slots_.back(); }

    // Index of the first element equal to v, or entries() when there is none.
    std::size_t index(const T& v) const {
        std::size_t i = 0;
        while (i < slots_.size() && !(*slots_[i] == v)) ++i;
        return i;
    }
    bool contains(const T& v) const { return index(v) < slots_.size(); }

    // Removes and returns the first element; the list must not be empty.
    T get() { return removeAt(0); }
    T removeFirst() { return removeAt(0); }
    T removeLast() { return removeAt(slots_.size() - 1); }
    T removeAt(std::size_t i) {
        T* p = slots_[i];
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        T v(std::move(*p));
        destroyOne(p);
        return v;
    }
    // Removes the first element equal to v; returns whether there was one.
    bool remove(const T& v) {
        const std::size_t i = index(v);
        if (i == slots_.size()) return false;
        destroyOne(slots_[i]);
        slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }

    iterator begin() { return iterator(slots_.begin()); }
    iterator end() { return iterator(slots_.end()); }
    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }

    bool operator==(const RWTValSlist& o) const {
        if (entries() != o.entries()) return false;
        for (std::size_t i = 0; i < entries(); ++i)
            if (!(*slots_[i] == *o.slots_[i])) return false;
        return true;
    }

private:
    void makeRoom() {
        if (slots_.size() == slots_.capacity()) slots_.reserve(slots_.empty() ? 4 : 2 * slots_.size());
    }
    void appendAll(const RWTValSlist& o) {
        slots_.reserve(o.slots_.size());
        for (const T* p : o.slots_) append(*p);
    }
    // Destroys one element; the storage is freed even when ~T throws.
    static void destroyOne(T* p) noexcept {
        try {
            delete p;
        } catch (...) {
            rw::appendExceptionLog("EXCEPTION IN DESTRUCTOR OF RWTIsvSlist:clearAndDestroy method");
        }
    }

    Slots slots_;
};
