#include "NativeSweep.h"

namespace qmdjnitest {

namespace {

// The class name of a pending exception, which is cleared.
std::string takeThrown(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    jclass cls = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(env->FindClass("java/lang/Object"), "toString", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
    std::string out = "an exception";
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (const char* utf = env->GetStringUTFChars(text, nullptr)) {
        out = utf;
        env->ReleaseStringUTFChars(text, utf);
    }
    env->DeleteLocalRef(cls);
    return out;
}

jobjectArray javaStrings(JNIEnv* env, const std::vector<std::string>& texts) {
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), env->FindClass("java/lang/String"), nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        jstring text = env->NewStringUTF(texts[i].c_str());
        env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        env->DeleteLocalRef(text);
    }
    return array;
}

std::vector<std::string> nativeStrings(JNIEnv* env, jobjectArray array) {
    std::vector<std::string> out;
    for (jsize i = 0, n = env->GetArrayLength(array); i < n; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(array, i));
        const char* utf = env->GetStringUTFChars(text, nullptr);
        out.emplace_back(utf ? utf : "?");
        env->ReleaseStringUTFChars(text, utf);
        env->DeleteLocalRef(text);
    }
    return out;
}

std::vector<std::string> sweepClass(JNIEnv* env, const std::string& name, const SweepOptions& options) {
    jclass sweep = env->FindClass("NativeSweep");
    if (!sweep) return {"no class NativeSweep: " + takeThrown(env)};
    jmethodID run = env->GetStaticMethodID(
        sweep, "sweepOn",
        "(Ljava/lang/String;Ljava/lang/Object;[Ljava/lang/String;[Ljava/lang/String;)[Ljava/lang/String;");
    if (!run) return {"no NativeSweep.sweepOn: " + takeThrown(env)};
    auto faults = static_cast<jobjectArray>(
        env->CallStaticObjectMethod(sweep, run, env->NewStringUTF(name.c_str()), options.receiver,
                                    javaStrings(env, options.copies), javaStrings(env, options.skipped)));
    if (env->ExceptionCheck()) return {name + ": the sweep threw " + takeThrown(env)};
    return nativeStrings(env, faults);
}

}  // namespace

std::vector<std::string> sweepNatives(JNIEnv* env, const std::vector<std::string>& classes,
                                      const SweepOptions& options) {
    std::vector<std::string> faults;
    for (const std::string& name : classes) {
        if (env->PushLocalFrame(32) != JNI_OK) return {"no local frame: " + takeThrown(env)};
        std::vector<std::string> found = sweepClass(env, name, options);
        env->PopLocalFrame(nullptr);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    return faults;
}

}  // namespace qmdjnitest
