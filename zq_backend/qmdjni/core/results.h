// The result kinds' Java values: strings, Vectors of wrappers and of texts,
// byte arrays and calendars. Each JNI call that can raise is checked; a Java
// exception throws JavaPending, and what was made so far is dropped.
#pragma once

#include <jni.h>

#include <type_traits>

#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "javaclasses.h"
#include "native.h"
#include "wrappers.h"

class TimeStamp;

namespace qmdjni {

// Where a string result ends.
enum class Cut {
    Whole,   // all its units, zero units included
    AtZero,  // before its first zero unit
};

// A new Java string of the text (MyNewString).
jstring javaText(JNIEnv* env, const ZQSTRING& text, Cut cut = Cut::Whole);

// A new, empty java/util/Vector, and an element added at its end.
jobject newVector(JNIEnv* env);
void addElement(JNIEnv* env, jobject vector, jobject element);

// A new Vector of one new string per text, in list order; empty for no list.
jobject textVector(JNIEnv* env, const ZQLIST<ZQSTRING>* texts);

// Bytes that a member shows: data null for none.
struct ByteView {
    const unsigned char* data = nullptr;
    long length = 0;
};
// A new byte array of the bytes; null for none (and for a length that no
// Java array has).
jbyteArray javaBytes(JNIEnv* env, ByteView bytes);

// A new java/util/GregorianCalendar set to the stamp's local date and time
// (year + 1900, month - 1, day, hours, minutes, seconds).
jobject javaCalendar(JNIEnv* env, const TimeStamp& stamp);

// The object as the result class T: itself when T is one of its bases, or
// when it is a T underneath (a collection of DIRBase pointers); null
// otherwise, so that no object is ever stored under another class's tag.
template <class T, class U>
T* asClass(U* object) {
    if constexpr (std::is_convertible_v<U*, T*>) return object;
    else return dynamic_cast<T*>(object);
}

// The collection's first and next entries: RelationCollection<T> gives T*,
// a bare collection its base pointers.
template <class C>
auto firstEntry(C& c, ZQRC& rc) {
    if constexpr (requires { c.getFirst(rc); }) return c.getFirst(rc);
    else return c.getFirstBase(rc);
}
template <class C>
auto nextEntry(C& c, ZQRC& rc) {
    if constexpr (requires { c.getNext(rc); }) return c.getNext(rc);
    else return c.getNextBase(rc);
}

// Kind V: a new Vector of one new borrowed wrapper of class T per entry of
// the collection, in its order; null for no collection. The walk's own
// record (code 0, secondary 0, domain 3) is not reported: a failure, like an
// entry that is no T or a handle the table refuses, only ends the walk. A
// native with an rc argument walks with that record instead, so its caller
// sees the walk's outcome. Each wrapper's local reference goes once the
// Vector holds it, so any number of entries fits in the native's local frame.
template <class T, class C>
jobject relationVector(Native& n, C* collection, ZQRC* walk = nullptr) {
    if (!collection) return nullptr;
    LocalRef<> vector(n.env, newVector(n.env));
    const WrapperIds& ids = idsOf<T>(n.env);
    ZQRC own(0, 0, ZQRC::WhsSrv);
    ZQRC& rc = walk ? *walk : own;
    for (auto* entry = firstEntry(*collection, rc); entry; entry = nextEntry(*collection, rc)) {
        T* object = asClass<T>(entry);
        const jint handle = object ? n.table.put(object) : 0;
        if (!handle) break;
        LocalRef<> wrapper(n.env, newWrapper(n.env, ids, handle, 0));
        addElement(n.env, vector.get(), wrapper.get());
    }
    return vector.release();
}

}  // namespace qmdjni
