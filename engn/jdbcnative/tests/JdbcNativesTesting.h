// What the tests of the JDBC natives share: a connection record made as a
// connect makes one, with an interface block of the test's own, under a
// live handle; Java arrays and holders.
#pragma once

#include <jni.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connections.h"

namespace jdbctest {

// A record under a handle, with an interface block the test owns; freed at the end.
struct TestRecord {
    SQLEUC_IFBLOCK block{};
    SQLEUC_CONNECTION* record = jdbcnative::newConnectionRecord();
    jlong handle = jdbcnative::connectionHandle(record);

    TestRecord() { record->interfaceBlock = &block; }
    ~TestRecord() { release(); }
    void release() {
        if (record) jdbcnative::freeConnectionRecord(record);
        record = nullptr;
    }
};

inline jobject newInteger(JNIEnv* env, jint value) {
    jclass cls = env->FindClass("java/lang/Integer");
    return env->NewObject(cls, env->GetMethodID(cls, "<init>", "(I)V"), value);
}

inline jint integerValue(JNIEnv* env, jobject holder) {
    jclass cls = env->FindClass("java/lang/Integer");
    return env->GetIntField(holder, env->GetFieldID(cls, "value", "I"));
}

inline jbyteArray byteArray(JNIEnv* env, const std::vector<unsigned char>& bytes) {
    jbyteArray array = env->NewByteArray(jsize(bytes.size()));
    env->SetByteArrayRegion(array, 0, jsize(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

inline std::vector<unsigned char> bytesOf(JNIEnv* env, jbyteArray array) {
    std::vector<unsigned char> bytes(size_t(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, jsize(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

// What a no-argument method of an object answers, the exception checked.
inline jint callInt(JNIEnv* env, jobject object, const char* name) {
    const jint value = env->CallIntMethod(object, env->GetMethodID(env->GetObjectClass(object), name, "()I"));
    EXPECT_FALSE(env->ExceptionCheck()) << name;
    return value;
}
inline jbyteArray callBytes(JNIEnv* env, jobject object, const char* name) {
    auto value = static_cast<jbyteArray>(
        env->CallObjectMethod(object, env->GetMethodID(env->GetObjectClass(object), name, "()[B")));
    EXPECT_FALSE(env->ExceptionCheck()) << name;
    return value;
}

// An instance of a class by its no-argument constructor.
inline jobject newObject(JNIEnv* env, const char* name) {
    jclass cls = env->FindClass(name);
    return cls ? env->NewObject(cls, env->GetMethodID(cls, "<init>", "()V")) : nullptr;
}

}  // namespace jdbctest
