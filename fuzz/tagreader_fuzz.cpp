// libFuzzer target: random bytes as a tag file through the import's reader
// (see tagreadercheck.h for the properties checked). It also holds what the
// reading allocates to a fixed multiple of the input: the memory that
// operator new hands out, live at once, never passes kBytesPerInputByte per
// input byte plus kBytesFixed.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "tagreadercheck.h"

namespace {

constexpr std::size_t kBytesPerInputByte = 512;
constexpr std::size_t kBytesFixed = 1 << 20;

std::atomic<std::size_t> live{0};
std::atomic<std::size_t> peak{0};

void* counted(void* p) {
    if (!p) throw std::bad_alloc();
    const std::size_t now = live += malloc_usable_size(p);
    std::size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p) live -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    peak = live.load();
    const std::size_t before = live;
    const TagReaderCheck result = checkTagReaderInput(data, size);
    const std::size_t used = peak - before;
    if (!result.failure.empty()) {
        std::fprintf(stderr, "tag reader: %s\n", result.failure.c_str());
        std::abort();
    }
    if (used > kBytesPerInputByte * size + kBytesFixed) {
        std::fprintf(stderr, "tag reader: %zu bytes live at once for %zu input bytes\n", used, size);
        std::abort();
    }
    return 0;
}
