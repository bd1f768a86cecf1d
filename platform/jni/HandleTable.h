// HandleTable: the numbers that stand for native objects in a Java
// wrapper's int field "peer". Java code can set that field to anything, and
// a 64-bit address does not fit in it, so a wrapper never holds an address:
// it holds a handle, which the table turns back into the object's address
// only while the handle is live and its object is of the class asked for.
//
//   handle = index << 7 | generation    index 1 to 2^24 - 1: never 0, and
//                                        always a positive jint
//
// One handle per live address: a second wrapper of the same object gets the
// same handle. Retiring an address frees its slot and bumps the slot's
// generation, so that the old handle is stale from then on; a slot that has
// used all 128 generations is never used again, so no handle ever comes
// back to life. A tag names the class of an object; tags form a hierarchy,
// and a get for a base tag takes an object of any tag below it.
//
// Thread-safe: one mutex guards the table (the virtual machine's finalizer
// thread frees objects while other threads run natives). No callback runs
// under it.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace jni {

// The class of a stored object. Tags are static objects, compared by address.
struct Tag {
    const char* name;
    const Tag* base = nullptr;  // a get for the base takes objects of this tag

    // This tag is `other` or lies below it.
    constexpr bool isA(const Tag& other) const {
        for (const Tag* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
};

// The tag of a class whose objects a table stores, and optionally the class
// whose address it keeps (the root of its hierarchy, so that the object put
// as itself and as its base is one entry), given by a specialisation:
//
//   template <> struct jni::TagOf<BusinessView> {
//       static constexpr const Tag& tag = kBusinessViewTag;
//       using Stored = DIRBase;
//   };
template <class T>
struct TagOf;

namespace detail {
template <class T>
struct StoredOf {
    using type = T;
};
template <class T>
    requires requires { typename TagOf<T>::Stored; }
struct StoredOf<T> {
    using type = typename TagOf<T>::Stored;
};
}  // namespace detail

template <class T>
using StoredType = typename detail::StoredOf<T>::type;

class HandleTable {
public:
    static constexpr int kGenerationBits = 7;
    static constexpr std::uint32_t kGenerations = 1u << kGenerationBits;
    // The highest index whose handles are positive jints.
    static constexpr std::uint32_t kMaxSlots = (1u << (31 - kGenerationBits)) - 1;

    // firstPut, when given, runs once, before the first put: a library
    // without a load hook installs there what retires its objects' handles.
    // capacity bounds the slots (tests make small tables).
    explicit HandleTable(void (*firstPut)() = nullptr, std::uint32_t capacity = kMaxSlots);
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // The handle of the object at p, of class t: the handle it has, or a new
    // one. An entry under a base of t takes t (the object is known more
    // exactly now); an entry under a tag outside t's line is another,
    // ended object's, and is retired first. 0 for a null p, and when the
    // table cannot grow (all slots used, or no memory): the put is refused.
    jint put(void* p, const Tag& t);
    template <class T>
    jint put(T* p) {
        return put(static_cast<StoredType<T>*>(p), TagOf<T>::tag);
    }

    // The object of a live handle whose tag is `wanted` or below it; null
    // for 0, a forged or stale handle, or an object of another class.
    void* find(jint handle, const Tag& wanted) const;
    template <class T>
    T* get(jint handle) const {
        return static_cast<T*>(static_cast<StoredType<T>*>(find(handle, TagOf<T>::tag)));
    }

    // Forgets the handle of the object at p (stale from now on). False
    // when p has none.
    bool retire(const void* p);

    // The number of live handles.
    std::size_t size() const;

private:
    struct Slot {
        void* object = nullptr;  // null: free or used up
        const Tag* tag = nullptr;
        std::uint32_t nextFree = 0;
        std::uint32_t generation = 0;
    };

    static jint handleOf(std::uint32_t index, const Slot& slot);
    // A free slot's index, 0 when there is none; throws std::bad_alloc.
    std::uint32_t takeSlot();
    // Frees the slot and moves it to its next generation, or retires it
    // for good after its last one. Allocates nothing.
    void releaseSlot(std::uint32_t index);
    Slot& slot(std::uint32_t index) { return slots_[index - 1]; }

    void (*const firstPut_)();
    std::once_flag firstPutDone_;
    const std::uint32_t capacity_;

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;  // slot i has index i + 1
    std::unordered_map<const void*, std::uint32_t> byAddress_;
    // Free slots, oldest first: a slot comes back as late as it can, so an
    // old handle meets its slot's next generation as seldom as possible.
    std::uint32_t freeHead_ = 0, freeTail_ = 0;
};

}  // namespace jni
