#include "wrappers.h"

namespace qmdjni {

// An owning wrapper comes from the class's no-argument constructor, which
// registers it with the machine's finalizer (AllocObject registers none: a
// dropped owning result would never be finalised, and its object and handle
// would stay for good); the bound classes declare no constructor, so no code
// of theirs runs. A borrowed wrapper owns nothing to finalise.
jobject newWrapper(JNIEnv* env, const WrapperIds& ids, jint handle, jint flags) {
    jobject wrapper = flags == 1 ? env->NewObject(ids.cls, ids.init) : env->AllocObject(ids.cls);
    checkJava(env);
    env->SetIntField(wrapper, ids.peer, handle);
    env->SetIntField(wrapper, ids.flags, flags);
    return wrapper;
}

}  // namespace qmdjni
