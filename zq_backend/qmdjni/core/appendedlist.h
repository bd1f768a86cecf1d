// A Vector argument that the member appends new objects to: the member
// takes a list of the Vector's wrappers (as a Vector argument, listarguments.h),
// appends objects that it made for its caller, and each of those goes back
// to Java as a new owning wrapper added at the end of the same Vector, in
// list order, once the member returned. The Vector's own elements stay as
// they were; a null Vector passes no list.
//
//   return qmdjni::zqrc<BVSchedule, &BVSchedule::populateListOrder>(env, self, qmdjni::appending(schedules),
//                                                                    qmdjni::nullable(step));
//
// A list of texts (ZQLIST<ZQSTRING>*) starts empty: the Vector's own elements
// are not read, and each text the member appended is added to its end as a
// new string; an object that is no Vector refuses the call.
//
// An appended object that gets no wrapper (no handle, or a Java exception
// on the way) is freed, never left without an owner.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>

#include "ZQLIST.h"
#include "listarguments.h"
#include "results.h"
#include "wrappers.h"

namespace qmdjni {

struct Appending {
    jobject vector;
};
inline Appending appending(jobject vector) { return {vector}; }

template <class T>
    requires Bound<T>
struct Arg<Appending, ZQLIST<T*>*> {
    std::unique_ptr<ZQLIST<T*>> list;
    jobject vector = nullptr;
    std::size_t handed = 0;  // the list's entries that have an owner

    Arg(Call& call, Appending a) : vector(a.vector) {
        if (call.refused || !vector) return;
        list = listOf<T*>(call, vector);
        if (!list) call.refused = true;
        else handed = list->entries();
    }
    Arg(Arg&&) = default;
    ~Arg() {
        if (list)
            for (std::size_t i = handed; i < list->entries(); ++i) delete list->at(i);
    }
    ZQLIST<T*>* get() { return list.get(); }

    // After the member: the new objects to Java, one by one.
    void finish(Call& call) {
        if (!list) return;
        JNIEnv* env = call.env();
        while (handed < list->entries()) {
            std::unique_ptr<T> object(list->at(handed++));
            T* raw = object.get();
            LocalRef<> wrapper(env, owningWrapper(call.native, std::move(object), WhenNone::Null));
            if (!wrapper.get()) continue;  // no handle: the object is freed
            try {
                addElement(env, vector, wrapper.get());
            } catch (...) {
                call.native.table.retire(static_cast<jni::StoredType<T>*>(raw));
                delete raw;
                throw;
            }
        }
    }
};

template <>
struct Arg<Appending, ZQLIST<ZQSTRING>*> {
    ZQLIST<ZQSTRING> list;
    jobject vector = nullptr;

    // An object that is no Vector refuses the call: addElement cannot run on it.
    Arg(Call& call, Appending a) : vector(a.vector) {
        if (!call.refused && vector && vectorSize(call.env(), vector) < 0) call.refused = true;
    }
    ZQLIST<ZQSTRING>* get() { return vector ? &list : nullptr; }
    void finish(Call& call) {
        JNIEnv* env = call.env();
        for (std::size_t i = 0; vector && i < list.entries(); ++i) {
            LocalRef<> text(env, javaText(env, list.at(i)));
            addElement(env, vector, text.get());
        }
    }
};

}  // namespace qmdjni
