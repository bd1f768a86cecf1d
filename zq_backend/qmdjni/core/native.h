// The native being run, and the two rules every kind keeps with the virtual
// machine: a Java exception that a JNI call raises ends the native at once
// (JavaPending unwinds to the kind's barrier, which returns the kind's
// neutral result with the exception still pending for the Java caller), and
// a local reference made per element is deleted as soon as it is used.
#pragma once

#include <jni.h>

#include <source_location>
#include <utility>

#include "peers.h"

namespace qmdjni {

// A native's environment, the handle table that its wrappers' handles
// belong to, and where it is: the native's own function (its JNI name), for
// the failures it reports. A native passes its JNIEnv*, which converts:
//   return qmdjni::zqrc<BusinessView, &BusinessView::setName>(env, self, name);
struct Native {
    Native(JNIEnv* jenv, std::source_location at = std::source_location::current())
        : Native(jenv, peers(), at) {}
    Native(JNIEnv* jenv, jni::HandleTable& handles, std::source_location at = std::source_location::current())
        : env(jenv), table(handles), where(at) {}

    JNIEnv* env;
    jni::HandleTable& table;
    std::source_location where;
};

// Thrown when a JNI call left a Java exception pending; never leaves a kind.
struct JavaPending {};

// Throws JavaPending when a Java exception is pending.
inline void checkJava(JNIEnv* env) {
    if (env->ExceptionCheck()) throw JavaPending{};
}

// A local reference, deleted when it goes out of scope unless released.
template <class T = jobject>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    ~LocalRef() {
        if (ref_) env_->DeleteLocalRef(ref_);
    }
    T get() const { return ref_; }
    T release() { return std::exchange(ref_, nullptr); }

private:
    JNIEnv* env_;
    T ref_;
};

}  // namespace qmdjni
