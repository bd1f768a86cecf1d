// The native kinds. Each native of the binding is one line over one of
// them, naming the class of its receiver, the member it calls and, where
// the member's type does not say it, its result class:
//
//   JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDBusinessView_setName(JNIEnv* env, jobject self, jstring name) {
//       return qmdjni::zqrc<BusinessView, &BusinessView::setName>(env, self, name);
//   }
//
//   peerInitialize<T>           I  a new T (or what Make builds) owned by the receiver
//   peerFinalize<T>             F  frees an owned T once; "peer" 0 in every case
//   zqrc<R, &M>                 R  the member's ZQRC in a new owning ZQRC wrapper (L: with Vector arguments)
//   text<R, &M[, Cut]>          S  a new string of the member's text, all its units unless Cut::AtZero
//   value<R, &M>                G  the member's number as the native's int, long or boolean
//   call<R, &M>                 N  the member's result, if any, is dropped
//   borrowed<R, &M[, T]>        O  a borrowed wrapper of the object the member returns; null for none
//                                  (a singleton getter is a class-level member of this kind)
//   copy<R, &M[, T]>            E  an owning wrapper of a heap copy of the member's value; null without memory
//   owned<R, &M[, T]>              an owning wrapper of the new object the member returns; null for none
//   relations<R, &M[, T]>       V  a Vector of borrowed wrappers of the collection's entries; null for no collection
//   texts<R, &M>                T  a Vector of new strings of the member's text list; empty, never null
//   byteArray<R, &M>            A  a new byte array of the ByteView the member returns; null for none
//   calendar<R, &M>             a new GregorianCalendar of the member's TimeStamp
//
// R is the native's own class: its Java class's ids read the receiver, and
// its Java class and the native's name make the failure records. M is a
// member of R or of a base of R, a static member or free function (then
// self, the class, is not read), a data member, or a captureless lambda
// (signature.h). The native's Java arguments follow self, one per
// parameter of M, converted as arguments.h says.
//
// An invalid handle, a bad length or a null where none is allowed refuses
// the call: the member is not run, and the result is neutral: a ZQRC result
// is an owning wrapper of 3106 with the comment "invalid native handle"; a
// number is 0 or false, a string "", an object, Vector (but T), array or
// calendar null; the rc argument gets the 3106 too. A failure that the
// member throws is the ZQRC result, or written into the rc argument; a Java
// exception that a JNI call raised leaves the result null or 0 with the
// exception pending.
#pragma once

#include <jni.h>

#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "TimeStamp.h"
#include "ZQRC.h"
#include "arguments.h"
#include "arrayarguments.h"
#include "listarguments.h"
#include "nativecall.h"
#include "results.h"
#include "wrappers.h"

namespace qmdjni {

// What a value native returns: converts to the native's own result type.
// An int or enumeration is the Java int, a long of a signed value is
// sign-extended and of an unsigned one zero-extended, a boolean is true for
// any value but 0.
template <class V>
struct JavaValue {
    V value{};
    operator jint() const { return static_cast<jint>(value); }
    operator jlong() const { return static_cast<jlong>(value); }
    operator jboolean() const { return value != V{} ? JNI_TRUE : JNI_FALSE; }
};

// The kinds' results, each: its Java type; pending(), the result when a Java
// exception is pending; refused() and failed(), for a refused call and a
// failure outside the member; make(), which calls the member, writes the
// out arrays and makes the result.
namespace kind {

template <class R>
struct Zqrc {
    static_assert(std::is_convertible_v<R, ZQRC>, "a ZQRC result takes a member that returns a ZQRC");
    using Java = jobject;
    static Java pending() { return nullptr; }
    static Java failed(Call& call, const ZQRC& record) {
        return owningWrapper(call.native, std::unique_ptr<ZQRC>(new (std::nothrow) ZQRC(record)));
    }
    static Java refused(Call& call, const ZQRC& record) { return failed(call, record); }
    template <class F, class O>
    static Java make(Call& call, F& member, O& outs) {
        std::optional<ZQRC> failure;
        std::unique_ptr<ZQRC> rc(callIntoHeap<ZQRC>(call, member, failure));
        if (failure) rc.reset(new (std::nothrow) ZQRC(*failure));
        outs();
        return owningWrapper(call.native, std::move(rc));
    }
};

// The results that a failure leaves neutral.
template <class Java_, Java_ (*neutral)(Call&)>
struct Neutral {
    using Java = Java_;
    static Java pending() { return Java{}; }
    static Java failed(Call& call, const ZQRC&) { return neutral(call); }
    static Java refused(Call& call, const ZQRC&) { return neutral(call); }
};
template <class Java>
Java zero(Call&) {
    return Java{};
}
inline jstring emptyText(Call& call) { return javaText(call.env(), {}); }
inline jobject emptyTexts(Call& call) { return textVector(call.env(), nullptr); }

template <class R>
struct Value : Neutral<JavaValue<std::remove_cvref_t<R>>, zero<JavaValue<std::remove_cvref_t<R>>>> {
    using Java = JavaValue<std::remove_cvref_t<R>>;
    template <class F, class O>
    static Java make(Call& call, F& member, O& outs) {
        auto returned = callMember(call, member);
        outs();
        return returned ? Java{returned.get()} : Java{};
    }
};

template <class R>
struct Nothing {
    using Java = void;
    static void pending() {}
    static void failed(Call&, const ZQRC&) {}
    static void refused(Call&, const ZQRC&) {}
    template <class F, class O>
    static void make(Call& call, F& member, O& outs) {
        (void)callMember(call, member);
        outs();
    }
};

template <Cut cut>
struct TextOf {
    template <class R>
    struct Kind : Neutral<jstring, emptyText> {
        template <class F, class O>
        static jstring make(Call& call, F& member, O& outs) {
            auto returned = callMember(call, member);
            outs();
            return returned ? javaText(call.env(), returned.get(), cut) : emptyText(call);
        }
    };
};

// The class of a member's object result: T, unless the native names another.
template <class Named, class T>
using ResultClass = std::conditional_t<std::is_void_v<Named>, T, Named>;

template <class Named>
struct BorrowedAs {
    template <class R>
    struct Kind : Neutral<jobject, zero<jobject>> {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<R>>>;
        static_assert(std::is_pointer_v<std::remove_cvref_t<R>>, "an object result takes a member that returns a pointer");
        using T = ResultClass<Named, Pointee>;
        template <class F, class O>
        static jobject make(Call& call, F& member, O& outs) {
            auto returned = callMember(call, member);
            outs();
            if (!returned) return nullptr;
            return borrowedWrapper<T>(call.native, asClass<T>(const_cast<Pointee*>(returned.get())));
        }
    };
};

template <class Named>
struct CopyAs {
    template <class R>
    struct Kind : Neutral<jobject, zero<jobject>> {
        using T = ResultClass<Named, std::remove_cvref_t<R>>;
        template <class F, class O>
        static jobject make(Call& call, F& member, O& outs) {
            std::optional<ZQRC> failure;
            std::unique_ptr<T> copy(callIntoHeap<T>(call, member, failure));
            outs();
            // No memory for the copy or for its handle: no result.
            return owningWrapper(call.native, std::move(copy), WhenNone::Null);
        }
    };
};

// The member returns a new object that its caller owns (null for none).
template <class Named>
struct OwnedAs {
    template <class R>
    struct Kind : Neutral<jobject, zero<jobject>> {
        using Pointee = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<R>>>;
        static_assert(std::is_pointer_v<std::remove_cvref_t<R>>, "an owned result takes a member that returns a pointer");
        static_assert(std::is_convertible_v<Pointee*, ResultClass<Named, Pointee>*>, "the result class is no base of the object's");
        using T = ResultClass<Named, Pointee>;
        template <class F, class O>
        static jobject make(Call& call, F& member, O& outs) {
            auto returned = callMember(call, member);
            std::unique_ptr<T> object(returned ? returned.get() : nullptr);
            outs();
            // No handle or no wrapper for it: the object goes.
            return object ? owningWrapper(call.native, std::move(object), WhenNone::Null) : nullptr;
        }
    };
};

template <class Named>
struct RelationsAs {
    template <class R>
    struct Kind : Neutral<jobject, zero<jobject>> {
        using C = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<R>>>;
        using Entry = std::remove_pointer_t<decltype(firstEntry(std::declval<C&>(), std::declval<ZQRC&>()))>;
        using T = ResultClass<Named, Entry>;
        template <class F, class O>
        static jobject make(Call& call, F& member, O& outs) {
            auto returned = callMember(call, member);
            outs();
            if (!returned) return nullptr;
            if constexpr (std::is_pointer_v<std::remove_cvref_t<R>>)
                return relationVector<T>(call.native, returned.get(), call.rc);
            else
                return relationVector<T>(call.native, &returned.get(), call.rc);
        }
    };
};

template <class R>
struct Texts : Neutral<jobject, emptyTexts> {
    template <class F, class O>
    static jobject make(Call& call, F& member, O& outs) {
        auto returned = callMember(call, member);
        outs();
        if (!returned) return emptyTexts(call);
        if constexpr (std::is_pointer_v<std::remove_cvref_t<R>>) return textVector(call.env(), returned.get());
        else return textVector(call.env(), &returned.get());
    }
};

template <class R>
struct Bytes : Neutral<jbyteArray, zero<jbyteArray>> {
    static_assert(std::is_same_v<std::remove_cvref_t<R>, ByteView>, "a byte-array result takes a member that returns a ByteView");
    template <class F, class O>
    static jbyteArray make(Call& call, F& member, O& outs) {
        auto returned = callMember(call, member);
        outs();
        return returned ? javaBytes(call.env(), returned.get()) : nullptr;
    }
};

template <class R>
struct Calendar : Neutral<jobject, zero<jobject>> {
    template <class F, class O>
    static jobject make(Call& call, F& member, O& outs) {
        auto returned = callMember(call, member);
        outs();
        return returned ? javaCalendar(call.env(), returned.get()) : nullptr;
    }
};

// peerInitialize: the receiver owns the new object; "peer" 0 and "flags" 1
// when there is none (no memory, a refused argument, a constructor that threw).
template <class T>
struct Initialize {
    using Java = void;
    static void set(Call& call, jint handle) {
        const WrapperIds& ids = idsOf<T>(call.env());
        call.env()->SetIntField(call.self, ids.peer, handle);
        call.env()->SetIntField(call.self, ids.flags, 1);
    }
    static void pending() {}
    static void failed(Call& call, const ZQRC&) { set(call, 0); }
    static void refused(Call& call, const ZQRC&) { set(call, 0); }
    template <class F, class O>
    static void make(Call& call, F& member, O& outs) {
        std::optional<ZQRC> failure;
        std::unique_ptr<T> object(callIntoHeap<T>(call, member, failure));
        outs();
        const jint handle = object ? call.native.table.put(object.get()) : 0;
        if (handle) object.release();
        set(call, handle);
    }
    template <class R>
    using Of = Initialize;
};

}  // namespace kind

// The default object of peerInitialize.
template <class T>
T madeByDefault() {
    return T();
}

template <class T, auto Make = &madeByDefault<T>, class... J>
void peerInitialize(Native native, jobject self, J... args) {
    if (self) run<kind::Initialize<T>::template Of, T, Make>(native, self, args...);
}

// The one peerFinalize of every class: frees the object of an owning
// wrapper ("flags" bit 0) whose handle is live, then sets "peer" to 0 in
// every case ("flags" stays). A second call, a borrowed wrapper and a handle
// that finds nothing free nothing.
template <class T>
void peerFinalize(Native native, jobject self) noexcept {
    if (!self) return;
    JNIEnv* env = native.env;
    try {
        const WrapperIds& ids = idsOf<T>(env);
        const jint handle = env->GetIntField(self, ids.peer);
        if (handle && (env->GetIntField(self, ids.flags) & 1)) {
            if (T* object = native.table.get<T>(handle)) {
                native.table.retire(static_cast<jni::StoredType<T>*>(object));
                delete object;
            }
        }
        env->SetIntField(self, ids.peer, 0);
    } catch (const JavaPending&) {
        // The class lookup failed: its error is pending for the caller.
    }
}

template <class Receiver, auto Member, class... J>
jobject zqrc(Native native, jobject self, J... args) {
    return run<kind::Zqrc, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, Cut cut = Cut::Whole, class... J>
jstring text(Native native, jobject self, J... args) {
    return run<kind::TextOf<cut>::template Kind, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class... J>
auto value(Native native, jobject self, J... args) {
    return run<kind::Value, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class... J>
void call(Native native, jobject self, J... args) {
    run<kind::Nothing, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class T = void, class... J>
jobject borrowed(Native native, jobject self, J... args) {
    return run<kind::BorrowedAs<T>::template Kind, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class T = void, class... J>
jobject copy(Native native, jobject self, J... args) {
    return run<kind::CopyAs<T>::template Kind, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class T = void, class... J>
jobject owned(Native native, jobject self, J... args) {
    return run<kind::OwnedAs<T>::template Kind, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class T = void, class... J>
jobject relations(Native native, jobject self, J... args) {
    return run<kind::RelationsAs<T>::template Kind, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class... J>
jobject texts(Native native, jobject self, J... args) {
    return run<kind::Texts, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class... J>
jbyteArray byteArray(Native native, jobject self, J... args) {
    return run<kind::Bytes, Receiver, Member>(native, self, args...);
}

template <class Receiver, auto Member, class... J>
jobject calendar(Native native, jobject self, J... args) {
    return run<kind::Calendar, Receiver, Member>(native, self, args...);
}

}  // namespace qmdjni
