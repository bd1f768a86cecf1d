// The Java classes that the natives use, each looked up once for the
// process: the class as a global reference and the ids of the members the
// natives call. Ids stay valid on every thread for as long as the class is
// loaded, and the binding's classes are never unloaded while the library is.
// A lookup that fails leaves the virtual machine's error pending and throws
// JavaPending; the next use looks again.
#pragma once

#include <jni.h>

#include <mutex>

#include "peers.h"

namespace qmdjni {

// A wrapper class and its int fields "peer" and "flags".
struct WrapperIds {
    jclass cls = nullptr;
    jfieldID peer = nullptr;
    jfieldID flags = nullptr;
    jmethodID init = nullptr;  // the no-argument constructor, for owning results (wrappers.h)
};

// The ids of one wrapper class, found by its JNI name at the first use.
class WrapperClass {
public:
    explicit WrapperClass(const char* name) : name_(name) {}
    WrapperClass(const WrapperClass&) = delete;
    WrapperClass& operator=(const WrapperClass&) = delete;

    const WrapperIds& ids(JNIEnv* env);
    const char* name() const { return name_; }

private:
    const char* name_;
    std::once_flag found_;
    WrapperIds ids_;
};

// The ids of T's Java class (JavaClassOf<T>).
template <class T>
const WrapperIds& idsOf(JNIEnv* env) {
    static WrapperClass wrapper(JavaClassOf<T>::name);
    return wrapper.ids(env);
}

// java/util/Vector: "<init>" "()V", "addElement", "size", "elementAt".
struct VectorIds {
    jclass cls = nullptr;
    jmethodID init = nullptr;
    jmethodID addElement = nullptr;
    jmethodID size = nullptr;
    jmethodID elementAt = nullptr;
};
const VectorIds& vectorIds(JNIEnv* env);

// java/util/GregorianCalendar: "<init>" "()V" and "set" "(IIIIII)V".
struct CalendarIds {
    jclass cls = nullptr;
    jmethodID init = nullptr;
    jmethodID set = nullptr;
};
const CalendarIds& calendarIds(JNIEnv* env);

// java/lang/String, which the elements of a Vector of texts must be.
jclass stringClass(JNIEnv* env);

}  // namespace qmdjni
