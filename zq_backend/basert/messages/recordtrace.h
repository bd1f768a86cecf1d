// The enter and exit trace lines of a payload record's construction, copy,
// assignment and destruction, written by one empty member of the record so
// that the record itself keeps the compiler's own member-wise operations.
// Each operation writes its pair of lines (at runtime trace level above 3)
// under the names "R::R()", "R::~R()" and "R::operator="; moving a record
// traces as copying it does.
//
//   class ZQThing {
//       [[no_unique_address]] RecordTrace<"ZQThing", kTraceCopy | kTraceAssign> trace_;
//       ...
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "trace.h"

enum RecordTraceOps : unsigned {
    kTraceDefault = 1,  // default constructor
    kTraceCopy = 2,     // copy constructor
    kTraceAssign = 4,   // copy assignment
    kTraceDestroy = 8,  // destructor
    kTraceLife = kTraceDefault | kTraceCopy | kTraceAssign | kTraceDestroy,
};

// A class name usable as a template argument.
template <std::size_t N>
struct RecordName {
    constexpr RecordName(const char (&name)[N]) { std::copy_n(name, N, text); }  // NOLINT
    constexpr std::string_view view() const { return {text, N - 1}; }
    char text[N];
};

template <RecordName Name, unsigned Ops>
class RecordTrace {
public:
    RecordTrace() {
        if constexpr ((Ops & kTraceDefault) != 0) lines("::", "()");
    }
    RecordTrace(const RecordTrace&) {
        if constexpr ((Ops & kTraceCopy) != 0) lines("::", "()");
    }
    RecordTrace& operator=(const RecordTrace&) {
        if constexpr ((Ops & kTraceAssign) != 0) lines("::operator=", "");
        return *this;
    }
    ~RecordTrace() {
        if constexpr ((Ops & kTraceDestroy) != 0) lines("::~", "()");
    }

private:
    // The method name is "<Name><middle>[<Name><tail>]": the class name comes
    // again unless middle names an operator.
    static void lines(std::string_view middle, std::string_view tail) {
        if (getDebugBasert() <= 3) return;
        std::string method(Name.view());
        method += middle;
        if (!tail.empty()) (method += Name.view()) += tail;
        traceEnter(kBasertTs, method);
        traceExit(kBasertTs, method);
    }
};
