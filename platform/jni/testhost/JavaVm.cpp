/*
 * Joins plain option texts and hooks into one array and creates the virtual machine from it.
 */
#include "JavaVm.h"

namespace jni {

JNIEnv* startJavaVm(JavaVM** vm, const std::vector<std::string>& options, const std::vector<JavaVMOption>& hooks) {
    std::vector<std::string> texts = options;
    std::vector<JavaVMOption> all;
    // The entries point into texts, which must stay unchanged until JNI_CreateJavaVM returns.
    for (std::string& text : texts) all.push_back({text.data(), nullptr});
    all.insert(all.end(), hooks.begin(), hooks.end());
    JavaVMInitArgs args{JNI_VERSION_10, static_cast<jint>(all.size()), all.data(), JNI_FALSE};
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    return env;
}

}  // namespace jni
