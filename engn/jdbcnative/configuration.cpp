// The natives of T2Configuration: the platform code and the build version.
#include <jni.h>

#include <cstring>

#include "com_jqz_kvt_vnx_t2_T2Configuration.h"

namespace {

constexpr jint kPlatform = 2;
constexpr char kBuildVersion[] = "400003";

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_t2_T2Configuration_nativeGetPlatform(JNIEnv*, jclass) {
    return kPlatform;
}

// Element 0 is the version's length, the bytes follow. An array without
// room for them is left as it is (-1): the elements past its end are not
// the caller's.
extern "C" JNIEXPORT jint JNICALL Java_com_jqz_kvt_vnx_t2_T2Configuration_getDriverDllBuildVersion(JNIEnv* env, jclass,
                                                                                                   jbyteArray version) {
    constexpr jsize length = sizeof kBuildVersion - 1;
    if (!version || env->GetArrayLength(version) < length + 1) return -1;
    jbyte bytes[length + 1];
    bytes[0] = static_cast<jbyte>(length);
    std::memcpy(bytes + 1, kBuildVersion, length);
    env->SetByteArrayRegion(version, 0, length + 1, bytes);
    return 0;
}
