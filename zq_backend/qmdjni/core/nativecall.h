// The steps that every native takes, in this order, and the exception
// barrier around them:
//
//   1. find the receiver (not for class-level members): its handle must
//      find a live object of the receiver's class;
//   2. convert the arguments (arguments.h); an invalid one refuses the call;
//   3. call the member, unless the call is refused (the kind's result
//      allocated first where it lives on the heap: the member is not called
//      when that allocation fails);
//   4. write the array out-parameters, whatever the outcome;
//   5. make the Java result (the kinds of kinds.h);
//   6. free what the call made for itself: strings, lists, buffers, after
//      the result is made.
//
// Nothing unwinds into the virtual machine. A Java exception that a JNI call
// raised ends the native with the kind's neutral result and the exception
// pending; any C++ exception (the library's thrown ZQRC, std::bad_alloc, any
// other) becomes a failure record (failures.h), written into the rc argument
// when the native has one, and the kind's result.
#pragma once

#include <jni.h>

#include <new>
#include <optional>
#include <tuple>
#include <type_traits>

#include "arguments.h"
#include "arrayarguments.h"
#include "listarguments.h"
#include "failures.h"
#include "native.h"
#include "signature.h"
#include "wrappers.h"

namespace qmdjni {

// The failure record of the exception being handled, also written into the
// rc argument when the native has one.
inline ZQRC noteFailure(Call& call) {
    ZQRC record = recordOfCurrentException(call.native.where, call.javaClass);
    if (call.rc) *call.rc = record;
    return record;
}

// What a member returned: a value, a reference (held as a pointer), or
// nothing; empty when it threw.
template <class R>
struct Returned {
    std::optional<R> value;
    template <class F>
    void take(F&& member) {
        value.emplace(member());
    }
    explicit operator bool() const { return value.has_value(); }
    R& get() { return *value; }
};
template <class R>
struct Returned<R&> {
    R* value = nullptr;
    template <class F>
    void take(F&& member) {
        value = &member();
    }
    explicit operator bool() const { return value != nullptr; }
    R& get() { return *value; }
};
template <>
struct Returned<void> {
    template <class F>
    void take(F&& member) {
        member();
    }
};

// Step 3: the member's result, or nothing when it threw (the failure noted).
template <class F>
auto callMember(Call& call, F&& member) {
    Returned<decltype(member())> returned;
    try {
        returned.take(member);
    } catch (const JavaPending&) {
        throw;
    } catch (...) {
        (void)noteFailure(call);
    }
    return returned;
}

// Step 3 for a result that lives on the heap: the allocation first, then the
// member's result built in it. Null when the allocation failed or the member
// threw; failure is then the record of what it threw.
template <class V, class F>
V* callIntoHeap(Call& call, F&& member, std::optional<ZQRC>& failure) {
    try {
        return new (std::nothrow) V(member());
    } catch (const JavaPending&) {
        throw;
    } catch (...) {
        failure = noteFailure(call);
        return nullptr;
    }
}

// The barrier: body's result, or the kind's result for a failure.
template <class Kind, class Body>
typename Kind::Java guarded(Call& call, Body&& body) noexcept {
    try {
        return body();
    } catch (const JavaPending&) {
        return Kind::pending();
    } catch (...) {
        try {
            return Kind::failed(call, noteFailure(call));
        } catch (...) {
            // Not even the failure's own result could be made (no memory, or
            // a Java exception now pending).
            return Kind::pending();
        }
    }
}

namespace detail {

// The converters of the Java arguments, made in order; f gets them all.
template <class... P, class F, class... J>
decltype(auto) withArguments(TypeList<P...>, Call& call, F&& f, J... java) {
    static_assert(sizeof...(P) == sizeof...(J), "the native passes another number of arguments than the member takes");
    std::tuple<Arg<J, P>...> args{Arg<J, P>(call, java)...};
    return std::apply(f, args);
}

template <class A>
void finish(Call& call, A& arg) {
    if constexpr (requires { arg.finish(call); }) arg.finish(call);
}

}  // namespace detail

// Runs Member for a native of Receiver's class, with the result kind
// Kind<result of Member>. self is the receiver (the class for class-level
// members, which is not read).
template <template <class> class KindOf, class Receiver, auto Member, class... J>
auto run(Native native, jobject self, J... java) {
    using Sig = Signature<Receiver, Member>;
    using Kind = KindOf<typename Sig::Result>;
    Call call{native, JavaClassOf<Receiver>::name, self};
    return guarded<Kind>(call, [&]() -> typename Kind::Java {
        Receiver* receiver = nullptr;
        if constexpr (Sig::takesReceiver) {
            receiver = objectOf<Receiver>(native, self);
            if (!receiver) call.refused = true;
        }
        return detail::withArguments(
            typename Sig::JavaParams{}, call,
            [&](auto&... args) -> typename Kind::Java {
                auto outs = [&] { (detail::finish(call, args), ...); };
                if (call.refused) {
                    outs();
                    ZQRC record = invalidHandle(native.where, call.javaClass);
                    if (call.rc) *call.rc = record;
                    return Kind::refused(call, record);
                }
                auto member = [&]() -> decltype(auto) { return invokeMember<Receiver, Member>(receiver, args.get()...); };
                return Kind::make(call, member, outs);
            },
            java...);
    });
}

}  // namespace qmdjni
