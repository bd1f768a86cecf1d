// Where the loader put this library's thread-locals (fastthreadlocal.h).
#include <link.h>

#include <atomic>
#include <cstddef>

#include "fastthreadlocal.h"

std::atomic<bool> kvt::g_threadLocalsAtFixedDistance{false};

namespace {

// Of the loaded object that holds `data` (this library): whether the
// calling thread has a block of its thread-locals.
int notePlacement(dl_phdr_info* object, size_t size, void* data) {
    if (size < offsetof(dl_phdr_info, dlpi_tls_data) + sizeof object->dlpi_tls_data) return 1;  // not told: not known
    const auto address = reinterpret_cast<ElfW(Addr)>(data);
    for (ElfW(Half) i = 0; i < object->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object->dlpi_phdr[i];
        const ElfW(Addr) start = object->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD && address >= start && address - start < segment.p_memsz) {
            kvt::g_threadLocalsAtFixedDistance.store(object->dlpi_tls_data != nullptr, std::memory_order_relaxed);
            return 1;
        }
    }
    return 0;
}

// Runs before every other initialiser of the library (101 is the first
// priority that is not the compiler's), so before any code of the library
// can have reached a thread-local in this thread. A block of the library's
// thread-locals that exists here already is one that the loader placed with
// the program's own, at the same distance from the thread pointer in every
// thread; a block that each thread allocates apart exists only after its
// thread's first use.
[[gnu::constructor(101)]] void findPlacement() { dl_iterate_phdr(notePlacement, &kvt::g_threadLocalsAtFixedDistance); }

}  // namespace
