// The array arguments: out-parameters, whose element 0 takes the member's
// value after the call whatever its outcome (an array of no element is not
// written), and byte arrays, whose length is checked before anything is made.
#pragma once

#include <jni.h>

#include <type_traits>
#include <vector>

#include "ZQSTRING.h"
#include "arguments.h"

namespace qmdjni {

// Element 0 of an out array: written after the call unless the array has none.
bool hasElement(JNIEnv* env, jarray array);
void writeFirst(JNIEnv* env, jintArray array, jint value);
void writeFirst(JNIEnv* env, jlongArray array, jlong value);
void writeFirst(JNIEnv* env, jbooleanArray array, jboolean value);
void writeFirst(JNIEnv* env, jobjectArray array, const ZQSTRING& value);

template <class A, class P>
    requires std::is_lvalue_reference_v<P> && (!std::is_const_v<std::remove_reference_t<P>>)
struct OutArg {
    std::remove_cvref_t<P> value{};
    A array;
    OutArg(Call&, A a) : array(a) {}
    P get() { return value; }
    template <class Java>
    void write(Call& call, Java java) {
        if (hasElement(call.env(), array)) writeFirst(call.env(), array, java);
    }
};

template <class P>
    requires Number<P>
struct Arg<jintArray, P> : OutArg<jintArray, P> {
    using OutArg<jintArray, P>::OutArg;
    void finish(Call& call) { this->write(call, static_cast<jint>(this->value)); }
};

template <class P>
    requires Number<P>
struct Arg<jlongArray, P> : OutArg<jlongArray, P> {
    using OutArg<jlongArray, P>::OutArg;
    void finish(Call& call) { this->write(call, static_cast<jlong>(this->value)); }
};

// The boolean answer in an array: true only for the flag 1.
template <class P>
    requires Number<P>
struct Arg<jbooleanArray, P> : OutArg<jbooleanArray, P> {
    using OutArg<jbooleanArray, P>::OutArg;
    void finish(Call& call) { this->write(call, static_cast<jboolean>(this->value == 1)); }
};

template <class P>
    requires Text<P>
struct Arg<jobjectArray, P> : OutArg<jobjectArray, P> {
    using OutArg<jobjectArray, P>::OutArg;
    void finish(Call& call) { this->write(call, this->value); }
};

// Checked before anything is allocated: a length outside 0 to the array's
// own refuses the call; the buffer holds exactly the bytes copied.
template <>
struct Arg<Bytes, ByteSpan> {
    std::vector<unsigned char> data;
    Arg(Call& call, Bytes b);
    ByteSpan get() { return data; }
};

}  // namespace qmdjni
