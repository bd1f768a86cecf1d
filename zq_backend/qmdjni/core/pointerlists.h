// Kind P: a Vector of borrowed wrappers over a list of pointers that a
// metadata object keeps for its callers and refills (ZQLIST<T*>, by pointer
// or reference, ZQPSORTEDLIST<T> and std::vector<T*>), read by position;
// null for no list.
// The objects stay their owner's: when it empties the list and frees them,
// their handles are retired and the wrappers answer neutrally.
//
//   return qmdjni::pointers<BusinessView, &BusinessView::getAvailableCascade>(env, self, rc);
#pragma once

#include <jni.h>

#include <cstddef>
#include <type_traits>
#include <vector>

#include "ZQLIST.h"
#include "ZQPSORTEDLIST.h"
#include "kinds.h"

namespace qmdjni {

template <class T>
T* entryAt(const ZQLIST<T*>& list, std::size_t i) {
    return list.at(i);
}
template <class T>
T* entryAt(const ZQPSORTEDLIST<T>& list, std::size_t i) {
    return list[i];
}
template <class T>
T* entryAt(const std::vector<T*>& list, std::size_t i) {
    return list[i];
}
template <class L>
std::size_t entryCount(const L& list) {
    if constexpr (requires { list.entries(); }) return list.entries();
    else return list.size();
}

// One new borrowed wrapper of class T per entry, in the list's order. An
// entry that is null or no T, or one the table refuses a handle, ends it.
template <class T, class L>
jobject pointerVector(Native& n, const L* list) {
    if (!list) return nullptr;
    LocalRef<> vector(n.env, newVector(n.env));
    const WrapperIds& ids = idsOf<T>(n.env);
    for (std::size_t i = 0; i < entryCount(*list); ++i) {
        T* object = asClass<T>(entryAt(*list, i));
        const jint handle = object ? n.table.put(object) : 0;
        if (!handle) break;
        LocalRef<> wrapper(n.env, newWrapper(n.env, ids, handle, 0));
        addElement(n.env, vector.get(), wrapper.get());
    }
    return vector.release();
}

namespace kind {

template <class Named>
struct PointersAs {
    template <class R>
    struct Kind : Neutral<jobject, zero<jobject>> {
        using List = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<R>>>;
        using Entry = std::remove_pointer_t<decltype(entryAt(std::declval<const List&>(), 0))>;
        using T = ResultClass<Named, Entry>;
        template <class F, class O>
        static jobject make(Call& call, F& member, O& outs) {
            auto returned = callMember(call, member);
            outs();
            if (!returned) return nullptr;
            if constexpr (std::is_pointer_v<std::remove_cvref_t<R>>)
                return pointerVector<T>(call.native, returned.get());
            else
                return pointerVector<T>(call.native, &returned.get());
        }
    };
};

}  // namespace kind

template <class Receiver, auto Member, class T = void, class... J>
jobject pointers(Native native, jobject self, J... args) {
    return run<kind::PointersAs<T>::template Kind, Receiver, Member>(native, self, args...);
}

}  // namespace qmdjni
