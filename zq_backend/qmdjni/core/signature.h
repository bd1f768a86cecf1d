// What a native calls, read off its type: a member function of the
// receiver's class (or of a base of it), a static member or free function
// (class-level natives: no receiver), a data member (read in place), or a
// captureless lambda that adapts a member whose form no kind takes as it
// is. A lambda takes the receiver when its first parameter is a reference
// to the receiver's class:
//   [](BusinessView& view, qmdjni::ByteSpan bytes) { return view.setBLOBDATA(bytes.size(), bytes.data()); }
// Params are the parameters that the native's Java arguments fill, in order.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace qmdjni {

template <class... T>
struct TypeList {
    static constexpr std::size_t size = sizeof...(T);
};

namespace detail {

template <class R, class... A>
struct Function {
    using Result = R;
    using Params = TypeList<A...>;
};

template <class F>
struct FunctionOf;
template <class R, class... A>
struct FunctionOf<R (*)(A...)> : Function<R, A...> {};
template <class R, class... A>
struct FunctionOf<R (*)(A...) noexcept> : Function<R, A...> {};
template <class R, class C, class... A>
struct FunctionOf<R (C::*)(A...)> : Function<R, A...> {
    using Class = C;
};
template <class R, class C, class... A>
struct FunctionOf<R (C::*)(A...) const> : Function<R, A...> {
    using Class = C;
};
template <class R, class C, class... A>
struct FunctionOf<R (C::*)(A...) noexcept> : Function<R, A...> {
    using Class = C;
};
template <class R, class C, class... A>
struct FunctionOf<R (C::*)(A...) const noexcept> : Function<R, A...> {
    using Class = C;
};

// A lambda's call operator, seen as a function of its parameters.
template <class Receiver, class Lambda, class Call = FunctionOf<decltype(&Lambda::operator())>,
          class Params = typename Call::Params>
struct LambdaSignature {
    static constexpr bool takesReceiver = false;
    using Result = typename Call::Result;
    using JavaParams = Params;
};
template <class Receiver, class Lambda, class Call, class First, class... Rest>
    requires std::is_same_v<std::remove_cvref_t<First>, Receiver> && std::is_lvalue_reference_v<First>
struct LambdaSignature<Receiver, Lambda, Call, TypeList<First, Rest...>> {
    static constexpr bool takesReceiver = true;
    using Result = typename Call::Result;
    using JavaParams = TypeList<Rest...>;
};

}  // namespace detail

// The shape of Member called for a native of Receiver's class.
template <class Receiver, auto Member, class F = decltype(Member)>
struct Signature;

template <class Receiver, auto Member, class F>
    requires std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>
struct Signature<Receiver, Member, F> {
    static constexpr bool takesReceiver = false;
    using Result = typename detail::FunctionOf<F>::Result;
    using JavaParams = typename detail::FunctionOf<F>::Params;
};

template <class Receiver, auto Member, class F>
    requires std::is_member_function_pointer_v<F>
struct Signature<Receiver, Member, F> {
    static_assert(std::is_base_of_v<typename detail::FunctionOf<F>::Class, Receiver>,
                  "the member is no member of the receiver's class");
    static constexpr bool takesReceiver = true;
    using Result = typename detail::FunctionOf<F>::Result;
    using JavaParams = typename detail::FunctionOf<F>::Params;
};

template <class T, class C>
C classOfDataMember(T C::*);

template <class Receiver, auto Member, class F>
    requires std::is_member_object_pointer_v<F>
struct Signature<Receiver, Member, F> {
    static_assert(std::is_base_of_v<decltype(classOfDataMember(Member)), Receiver>,
                  "the field is no field of the receiver's class");
    static constexpr bool takesReceiver = true;
    using Result = decltype(std::invoke(Member, std::declval<Receiver&>()));
    using JavaParams = TypeList<>;
};

template <class Receiver, auto Member, class F>
    requires std::is_class_v<F>
struct Signature<Receiver, Member, F> : detail::LambdaSignature<Receiver, F> {};

// Calls Member on the receiver (ignored when Member takes none).
template <class Receiver, auto Member, class... P>
decltype(auto) invokeMember(Receiver* receiver, P&&... params) {
    if constexpr (Signature<Receiver, Member>::takesReceiver)
        return std::invoke(Member, *receiver, std::forward<P>(params)...);
    else
        return std::invoke(Member, std::forward<P>(params)...);
}

}  // namespace qmdjni
