// Hooks on the program's operator new and sized operator delete, for the
// natives' tests of the value classes: a throwing allocation that fails
// once (a singleton that cannot be built), and a count of the objects of
// one size that are deleted (a row that a peerFinalize frees), and the
// address of the last one allocated (a row that a peerInitialize made). Both forward
// to the definitions they replace (the runtime's, or the address
// sanitizer's), found once with dlsym.
#pragma once

#include <cstddef>

namespace qmdjnitest {

// The next operator new on this thread throws std::bad_alloc.
void failNextNew();
// Whether the armed failure is still waiting (and disarms it).
bool newFailureWasMissed();

// Counts the sized deletes of objects of `size` bytes on this thread while it lives.
class DeleteCounter {
public:
    explicit DeleteCounter(std::size_t size);
    ~DeleteCounter();
    DeleteCounter(const DeleteCounter&) = delete;
    DeleteCounter& operator=(const DeleteCounter&) = delete;
    int count() const;
};

// The address of the last object of `size` bytes allocated on this thread
// while it lives: a native object the test reads in place.
class AllocationWatch {
public:
    explicit AllocationWatch(std::size_t size);
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    void* last() const;
};

}  // namespace qmdjnitest
