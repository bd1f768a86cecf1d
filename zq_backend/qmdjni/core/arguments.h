// The argument kinds: how each Java argument becomes the parameter of the
// member that the native calls. Arg<J, P> converts a Java argument of JNI
// type J for a parameter of type P, chosen by the pair:
//
//   jstring        ZQSTRING (by value or reference): its units up to the first
//                  zero unit; null is the empty text
//   jstring        const SecretText& (a password): the same, every copy of its
//                  units wiped before it is freed
//   jint           an int, a long or an enumeration (a reference gets a copy)
//   jboolean       an int or bool: 1 only for the byte 1
//   jlong          an int or long: the low 32 bits, signed or unsigned as P
//   jobject        T* of a bound class (must not be null; nullable(o) allows
//                  null), T& or const T& (a reference), T (a copy), ZQRC&
//                  (the rc, which the member writes)
//   jobject        a java/util/Vector: ZQLIST<T*> of wrappers, ZQLIST<T> of
//                  copies, ZQLIST<ZQSTRING> of texts; by pointer a null Vector
//                  passes no list, by reference or value it must not be null
//   jintArray, jlongArray, jbooleanArray, jobjectArray (String[])
//                  an out-parameter T&: element 0 gets its value after the
//                  call, whatever the outcome (boolean: true only for 1); an
//                  array of no element is not written
//   bytes(b, n)    ByteSpan: the first n bytes of b, 0 <= n <= its length
//
// A wrapper whose handle finds no object, a bad length, and a null where
// none is allowed refuse the call: the member is not run, and the native
// gives its neutral result. Nothing that a refused call converted is kept.
// The Vector arguments are in listarguments.h, the arrays in
// arrayarguments.h.
#pragma once

#include <jni.h>

#include <concepts>
#include <memory>
#include <span>
#include <type_traits>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "javaclasses.h"
#include "native.h"
#include "wrappers.h"

namespace qmdjni {

// One native's call: its receiver and the Java class it belongs to, whether
// an argument refused it, and the record of its rc argument, where a
// failure that the member throws is written.
struct Call {
    Native& native;
    const char* javaClass;
    jobject self = nullptr;
    bool refused = false;
    ZQRC* rc = nullptr;

    JNIEnv* env() const { return native.env; }
};

// A wrapper argument that may be null (the member gets a null pointer).
struct Nullable {
    jobject wrapper;
};
inline Nullable nullable(jobject wrapper) { return {wrapper}; }

// A byte-array argument and the length of it that the member takes.
struct Bytes {
    jbyteArray array;
    jint length;
};
inline Bytes bytes(jbyteArray array, jint length) { return {array, length}; }
using ByteSpan = std::span<const unsigned char>;

template <class T>
concept Bound = requires { JavaClassOf<std::remove_cv_t<T>>::name; };
template <class P>
concept Number = std::is_integral_v<std::remove_cvref_t<P>> || std::is_enum_v<std::remove_cvref_t<P>>;
template <class P>
concept Text = std::is_same_v<std::remove_cvref_t<P>, ZQSTRING>;

// The text of a Java string, up to its first zero unit; "" for null.
ZQSTRING textOf(JNIEnv* env, jstring string);

// A text that must not outlive its use, a password: read as textOf reads
// a string, with MyGetStringChars's buffer wiped before it is released, and
// its own units wiped when it goes. Never copied.
class SecretText {
public:
    SecretText() = default;
    SecretText(JNIEnv* env, jstring string);
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    const ZQSTRING& text() const { return text_; }

private:
    ZQSTRING text_;
};

template <class J, class P>
struct Arg {
    static_assert(sizeof(J) == 0, "no argument kind takes this Java argument for this parameter");
};

template <class P>
    requires Text<P>
struct Arg<jstring, P> {
    ZQSTRING text;
    Arg(Call& call, jstring string) {
        if (!call.refused) text = textOf(call.env(), string);
    }
    P get() {
        if constexpr (std::is_reference_v<P>) return text;
        else return std::move(text);
    }
};

// Held on the heap, so that the converter moves without moving the text
// (a moved string may leave its units behind in the old object).
template <>
struct Arg<jstring, const SecretText&> {
    std::unique_ptr<SecretText> secret;
    Arg(Call& call, jstring string)
        : secret(call.refused ? std::make_unique<SecretText>() : std::make_unique<SecretText>(call.env(), string)) {}
    const SecretText& get() { return *secret; }
};

template <class P>
    requires Number<P>
struct Arg<jint, P> {
    std::remove_cvref_t<P> value;
    Arg(Call&, jint v) : value(static_cast<std::remove_cvref_t<P>>(v)) {}
    P get() { return value; }
};

template <class P>
    requires Number<P>
struct Arg<jboolean, P> {
    std::remove_cvref_t<P> value;
    Arg(Call&, jboolean b) : value(static_cast<std::remove_cvref_t<P>>(b == 1 ? 1 : 0)) {}
    P get() { return value; }
};

template <class P>
    requires Number<P>
struct Arg<jlong, P> {
    using Value = std::remove_cvref_t<P>;
    Value value;
    Arg(Call&, jlong v) : value(lowBits(v)) {}
    P get() { return value; }
    static Value lowBits(jlong v) {
        if constexpr (std::is_signed_v<Value>) return static_cast<Value>(static_cast<std::int32_t>(v));
        else return static_cast<Value>(static_cast<std::uint32_t>(v));
    }
};

// The object behind a wrapper argument, refusing the call when there is none
// (and, unless mayBeNull, for a null wrapper).
template <class T>
T* argumentObject(Call& call, jobject wrapper, bool mayBeNull = false) {
    if (call.refused || (!wrapper && mayBeNull)) return nullptr;
    T* object = objectOf<T>(call.native, wrapper);
    if (!object) call.refused = true;
    return object;
}

template <class T>
    requires Bound<T>
struct Arg<jobject, T*> {
    T* object;
    Arg(Call& call, jobject wrapper) : object(argumentObject<std::remove_cv_t<T>>(call, wrapper)) {}
    T* get() { return object; }
};

template <class T>
    requires Bound<T>
struct Arg<Nullable, T*> {
    T* object;
    Arg(Call& call, Nullable n) : object(argumentObject<std::remove_cv_t<T>>(call, n.wrapper, true)) {}
    T* get() { return object; }
};

// A reference argument.
template <class R>
    requires std::is_lvalue_reference_v<R> && Bound<std::remove_cvref_t<R>>
struct Arg<jobject, R> {
    using T = std::remove_cvref_t<R>;
    T* object;
    Arg(Call& call, jobject wrapper) : object(argumentObject<T>(call, wrapper)) {}
    R get() { return *object; }
};

// The rc: the member writes its outcome into it, and so does the native
// with the failure of a refused call or of a member that threw. Found even
// when an earlier argument refused the call, so that it gets that failure.
template <>
struct Arg<jobject, ZQRC&> {
    ZQRC* object;
    Arg(Call& call, jobject wrapper) : object(objectOf<ZQRC>(call.native, wrapper)) {
        if (!object) call.refused = true;
        call.rc = object;
    }
    ZQRC& get() { return *object; }
};

// A copy of the object behind the wrapper.
template <class T>
    requires Bound<T> && std::copy_constructible<T>
struct Arg<jobject, T> {
    T* object;
    Arg(Call& call, jobject wrapper) : object(argumentObject<T>(call, wrapper)) {}
    T get() { return *object; }
};

}  // namespace qmdjni
