#include "javaclasses.h"

#include "native.h"

namespace qmdjni {

namespace {

// The class as a global reference; the local one is dropped.
jclass globalClass(JNIEnv* env, const char* name) {
    LocalRef<jclass> local(env, env->FindClass(name));
    checkJava(env);
    auto global = static_cast<jclass>(env->NewGlobalRef(local.get()));
    if (!global) throw JavaPending{};  // NewGlobalRef fails only without memory, with the error pending
    return global;
}

// A lookup that gives null has left NoSuchFieldError or NoSuchMethodError pending.
template <class Id>
Id found(JNIEnv* env, Id id) {
    checkJava(env);
    return id;
}

// Runs look on the first use, and again after one that threw: a flag that a
// throwing call leaves unset lets the next call try again. A global
// reference of a try that failed half-way is kept for good (at most one per
// class and failure), which no later try needs to free.
template <class Ids, class Look>
const Ids& once(std::once_flag& flag, Ids& ids, Look look) {
    std::call_once(flag, [&] { ids = look(); });
    return ids;
}

}  // namespace

const WrapperIds& WrapperClass::ids(JNIEnv* env) {
    return once(found_, ids_, [&] {
        WrapperIds ids;
        ids.cls = globalClass(env, name_);
        ids.peer = found(env, env->GetFieldID(ids.cls, "peer", "I"));
        ids.flags = found(env, env->GetFieldID(ids.cls, "flags", "I"));
        ids.init = found(env, env->GetMethodID(ids.cls, "<init>", "()V"));
        return ids;
    });
}

const VectorIds& vectorIds(JNIEnv* env) {
    static std::once_flag flag;
    static VectorIds ids;
    return once(flag, ids, [env] {
        VectorIds v;
        v.cls = globalClass(env, "java/util/Vector");
        v.init = found(env, env->GetMethodID(v.cls, "<init>", "()V"));
        v.addElement = found(env, env->GetMethodID(v.cls, "addElement", "(Ljava/lang/Object;)V"));
        v.size = found(env, env->GetMethodID(v.cls, "size", "()I"));
        v.elementAt = found(env, env->GetMethodID(v.cls, "elementAt", "(I)Ljava/lang/Object;"));
        return v;
    });
}

const CalendarIds& calendarIds(JNIEnv* env) {
    static std::once_flag flag;
    static CalendarIds ids;
    return once(flag, ids, [env] {
        CalendarIds c;
        c.cls = globalClass(env, "java/util/GregorianCalendar");
        c.init = found(env, env->GetMethodID(c.cls, "<init>", "()V"));
        c.set = found(env, env->GetMethodID(c.cls, "set", "(IIIIII)V"));
        return c;
    });
}

jclass stringClass(JNIEnv* env) {
    static std::once_flag flag;
    static jclass cls = nullptr;
    return once(flag, cls, [env] { return globalClass(env, "java/lang/String"); });
}

}  // namespace qmdjni
