// The thread-local records of the layer's fast paths (latches, memory pools,
// allocation tallies), read on every call.
//
// A library with thread-locals of the initial-exec model (one load from a
// fixed distance to the thread pointer) cannot be loaded into a process that
// did not link it, a Java virtual machine say, once the small room that the
// loader keeps for them is used up. So these are ordinary thread-locals, and
// get() reaches one as an initial-exec variable would wherever that is
// sound. Where the library was loaded with its program (the engine's
// programs, the tests), the loader put its thread-locals beside the thread
// pointer, at one distance in every thread: the first get() notes it, and
// from then on a read is one load of the distance and one of the record, no
// call. Where a host loaded the library later, each thread's block of its
// thread-locals is allocated apart, on its first use, and get() looks the
// record up as any thread-local is looked up, through the C library. (The
// lookup through TLS descriptors costs less, but glibc before 2.40 lets its
// allocating path clobber the vector registers that the calling code keeps.)
#pragma once

#include <atomic>
#include <cstddef>
#include <type_traits>

namespace kvt {

// Whether this library's thread-locals lie at one distance from the thread
// pointer in every thread; settled before any other code of the library
// runs (fastthreadlocal.cpp).
extern std::atomic<bool> g_threadLocalsAtFixedDistance;

// The calling thread's T, zero-initialised: one per type, so each user
// gives it a type of its own. T must be trivially destructible; the records
// are plain data that outlive every destructor a thread runs at its end.
template <class T>
class FastThreadLocal {
    static_assert(std::is_trivially_destructible_v<T>);

public:
    // A record beside the thread pointer is never at distance 0 (that is
    // where the thread's control block begins), so 0 stands for "not known".
    static T& get() {
        if (const std::ptrdiff_t distance = s_distance.load(std::memory_order_relaxed))
            return *reinterpret_cast<T*>(threadPointer() + distance);
        T& mine = s_record;
        if (g_threadLocalsAtFixedDistance.load(std::memory_order_relaxed))
            s_distance.store(reinterpret_cast<char*>(&mine) - threadPointer(), std::memory_order_relaxed);
        return mine;
    }

private:
    static char* threadPointer() { return static_cast<char*>(__builtin_thread_pointer()); }

    static constinit inline thread_local T s_record{};
    static constinit inline std::atomic<std::ptrdiff_t> s_distance{0};
};

}  // namespace kvt
