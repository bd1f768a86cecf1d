// Wrappers in and out: the native object behind a wrapper passed in, found
// through its handle, and new wrappers made as the natives make them (no
// peerInitialize; "peer" and "flags" set here; an owning one through the
// class's empty no-argument constructor, so that the machine finalises it).
// A handle that is 0, forged, stale or of another class finds null.
#pragma once

#include <jni.h>

#include <memory>

#include "javaclasses.h"
#include "native.h"

namespace qmdjni {

// The handle in the wrapper's "peer", read through T's Java class.
template <class T>
jint handleOf(JNIEnv* env, jobject wrapper) {
    return env->GetIntField(wrapper, idsOf<T>(env).peer);
}

// The native object of class T behind the wrapper; null for a null wrapper
// and for every handle that is not a live one of a T.
template <class T>
T* objectOf(Native& n, jobject wrapper) {
    return wrapper ? n.table.get<T>(handleOf<T>(n.env, wrapper)) : nullptr;
}

// The same for an element of a Vector, whose class nothing checked: null
// also for an object that is no wrapper of T's Java class.
template <class T>
T* elementObjectOf(Native& n, jobject element) {
    if (!element || !n.env->IsInstanceOf(element, idsOf<T>(n.env).cls)) return nullptr;
    return objectOf<T>(n, element);
}

// A new wrapper of the class with the handle and the flags.
jobject newWrapper(JNIEnv* env, const WrapperIds& ids, jint handle, jint flags);

// A new borrowed wrapper ("flags" 0) of object, an object that another
// native object or the process owns; null for no object and when the table
// refuses a new handle.
template <class T>
jobject borrowedWrapper(Native& n, T* object) {
    if (!object) return nullptr;
    const jint handle = n.table.put(object);
    return handle ? newWrapper(n.env, idsOf<T>(n.env), handle, 0) : nullptr;
}

// What a new owning wrapper is when there is no object to own (none came,
// or the table refused its handle): one with "peer" 0, or none at all.
enum class WhenNone { PeerZero, Null };

// A new owning wrapper ("flags" 1) that takes object over; its object is
// freed when there is no handle for it or no wrapper can be made.
template <class T>
jobject owningWrapper(Native& n, std::unique_ptr<T> object, WhenNone none = WhenNone::PeerZero) {
    const WrapperIds& ids = idsOf<T>(n.env);
    const jint handle = object ? n.table.put(object.get()) : 0;
    if (!handle && none == WhenNone::Null) return nullptr;
    if (!handle) object.reset();
    jobject wrapper;
    try {
        wrapper = newWrapper(n.env, ids, handle, 1);
    } catch (...) {
        if (handle) n.table.retire(object.get());
        throw;
    }
    object.release();
    return wrapper;
}

// The object result of a native whose GUI tests "peer" rather than null:
// the wrapper made, or for none a borrowed wrapper of T's Java class with
// "peer" 0; null with a Java exception pending.
template <class T>
jobject orPeerZero(JNIEnv* env, jobject wrapper) {
    if (wrapper || env->ExceptionCheck()) return wrapper;
    try {
        return newWrapper(env, idsOf<T>(env), 0, 0);
    } catch (const JavaPending&) {
        return nullptr;
    }
}

}  // namespace qmdjni
