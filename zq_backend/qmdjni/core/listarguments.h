// The Vector arguments (kind L): a java/util/Vector read with "size" and
// "elementAt" into a list made for the call, each element's local reference
// deleted once it is read, so that any number of elements fits in the
// native's local frame. An element that is no live wrapper of the list's
// class, or no String, refuses the call before the library runs.
#pragma once

#include <jni.h>

#include <memory>
#include <type_traits>

#include "ZQLIST.h"
#include "ZQSTRING.h"
#include "arguments.h"
#include "native.h"
#include "wrappers.h"

namespace qmdjni {

// An element of a Vector argument as the list takes it; false refuses the call.
template <class E>
struct VectorElement;

template <class T>
    requires Bound<T>
struct VectorElement<T*> {
    static bool read(Call& call, jobject element, ZQLIST<T*>& list) {
        T* object = elementObjectOf<T>(call.native, element);
        if (object) list.append(object);
        return object != nullptr;
    }
};

template <class T>
    requires Bound<T> && std::copy_constructible<T>
struct VectorElement<T> {
    static bool read(Call& call, jobject element, ZQLIST<T>& list) {
        T* object = elementObjectOf<T>(call.native, element);
        if (object) list.append(*object);
        return object != nullptr;
    }
};

template <>
struct VectorElement<ZQSTRING> {
    static bool read(Call& call, jobject element, ZQLIST<ZQSTRING>& list);
};

// The number of elements of a java/util/Vector (its "size"); -1 for an
// object that is no Vector.
jint vectorSize(JNIEnv* env, jobject vector);
// Element i ("elementAt"), a local reference.
jobject vectorElement(JNIEnv* env, jobject vector, jint i);

// The list of the Vector's elements, in its order; null when the call is
// refused (an element that is no live wrapper of the class, or no String).
template <class E>
std::unique_ptr<ZQLIST<E>> listOf(Call& call, jobject vector) {
    const jint size = vectorSize(call.env(), vector);
    if (size < 0) return nullptr;
    auto list = std::make_unique<ZQLIST<E>>();
    for (jint i = 0; i < size; ++i) {
        LocalRef<> element(call.env(), vectorElement(call.env(), vector, i));
        if (!VectorElement<E>::read(call, element.get(), *list)) return nullptr;
    }
    return list;
}

template <class P>
struct ListParam : std::false_type {};
template <class E>
struct ListParam<ZQLIST<E>*> : std::true_type {
    using Element = E;
};
template <class E>
struct ListParam<ZQLIST<E>&> : std::true_type {
    using Element = E;
};
template <class E>
struct ListParam<const ZQLIST<E>&> : std::true_type {
    using Element = E;
};
template <class E>
struct ListParam<ZQLIST<E>> : std::true_type {
    using Element = E;
};

// A list made for the call from a Vector (kind L), freed with the converter,
// after the native has made its result: the list only, never the objects.
template <class P>
    requires ListParam<P>::value
struct Arg<jobject, P> {
    using Element = typename ListParam<P>::Element;
    std::unique_ptr<ZQLIST<Element>> list;
    Arg(Call& call, jobject vector) {
        if (call.refused) return;
        // A null Vector passes no list where the member takes a pointer.
        if (!vector && std::is_pointer_v<P>) return;
        list = vector ? listOf<Element>(call, vector) : nullptr;
        if (!list) call.refused = true;
    }
    P get() {
        if constexpr (std::is_pointer_v<P>) return list.get();
        else if constexpr (std::is_reference_v<P>) return *list;
        else return std::move(*list);
    }
};

}  // namespace qmdjni
