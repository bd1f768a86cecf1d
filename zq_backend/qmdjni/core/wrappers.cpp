#include "wrappers.h"

namespace qmdjni {

jobject newWrapper(JNIEnv* env, const WrapperIds& ids, jint handle, jint flags) {
    jobject wrapper = env->AllocObject(ids.cls);
    checkJava(env);
    env->SetIntField(wrapper, ids.peer, handle);
    env->SetIntField(wrapper, ids.flags, flags);
    return wrapper;
}

}  // namespace qmdjni
