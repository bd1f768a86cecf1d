// The root of every object of the federated framework (libkvtqgstp.so):
// wrappers, servers, users, nicknames, connections, operations, catalog and
// run-time records are allocated through its operator new, from the
// engine's memory (sqlogmblk), and released through its operator delete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvtexport.h"

class KVT_EXPORT Sqlqg_Base_Class {
public:
    // A block of `size` bytes, or null when the engine's memory is short
    // (the allocation fault hook included); `*rc` is left as it was, so
    // that the caller's "allocation yielded NULL" case sees it still 0.
    // A null result skips the constructor.
    static void* operator new(std::size_t size, int* rc) noexcept;
    static void operator delete(void* block) noexcept;
    // Pairs the placement form, for a constructor that throws.
    static void operator delete(void* block, int* rc) noexcept;

    // The framework's blocks not yet released, for the tests' leak checks.
    static long live_objects();

protected:
    Sqlqg_Base_Class() = default;
    ~Sqlqg_Base_Class() = default;
};
