// Automation strings. Each string is one task-allocator block: a word that
// marks it live, the 32-bit length in bytes, the units and a zero unit; the
// BSTR points at the units. Freeing checks the mark and spoils it, so that a
// string freed twice or one never allocated stops the process at once
// instead of corrupting the heap (under the address sanitizer the read of a
// freed block is itself reported).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kvtexport.h"
#include "oleauto.h"

namespace {

constexpr uint32_t kLive = 0x5354524Cu;   // the mark of a live string
constexpr uint32_t kFreed = 0x46524545u;  // the mark a freed string leaves
constexpr std::size_t kHeader = 8;        // mark and length
constexpr UINT kMaxBytes = 0x7FFFFFF0u;

struct Header {
    uint32_t mark;
    uint32_t bytes;
};

Header* headerOf(BSTR s) { return reinterpret_cast<Header*>(reinterpret_cast<char*>(s) - kHeader); }

[[noreturn]] void notLive(const char* call, BSTR s) {
    std::fprintf(stderr, "%s: %p is not a live string (freed twice, or never allocated)\n", call,
                 static_cast<void*>(s));
    std::abort();
}

Header* liveHeader(const char* call, BSTR s) {
    Header* h = headerOf(s);
    if (h->mark != kLive) notLive(call, s);
    return h;
}

// A string of bytes bytes (the terminator's two bytes on top), copied from
// source when it is not null, else zero-filled.
BSTR allocate(const void* source, UINT bytes) {
    if (bytes > kMaxBytes) return nullptr;
    auto* block = static_cast<char*>(CoTaskMemAlloc(kHeader + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    auto* h = reinterpret_cast<Header*>(block);
    h->mark = kLive;
    h->bytes = bytes;
    char* units = block + kHeader;
    if (source != nullptr)
        std::memcpy(units, source, bytes);
    else
        std::memset(units, 0, bytes);
    // The terminator: a zero unit after the last whole unit, and a zero byte
    // after an odd length.
    std::memset(units + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(units);
}

UINT unitsOf(const OLECHAR* text) {
    UINT n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

extern "C" {

KVT_EXPORT BSTR SysAllocString(const OLECHAR* text) {
    if (text == nullptr) return nullptr;
    return allocate(text, unitsOf(text) * UINT(sizeof(OLECHAR)));
}

KVT_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > kMaxBytes / sizeof(OLECHAR)) return nullptr;
    return allocate(text, length * UINT(sizeof(OLECHAR)));
}

KVT_EXPORT BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return allocate(bytes, length); }

KVT_EXPORT INT SysReAllocStringLen(BSTR* string, const OLECHAR* text, UINT length) {
    if (string == nullptr) return FALSE;
    // The new string is made first: text may lie inside the old one.
    BSTR fresh = SysAllocStringLen(text, length);
    if (fresh == nullptr) return FALSE;
    SysFreeString(*string);
    *string = fresh;
    return TRUE;
}

KVT_EXPORT INT SysReAllocString(BSTR* string, const OLECHAR* text) {
    if (text == nullptr) return SysReAllocStringLen(string, nullptr, 0);
    return SysReAllocStringLen(string, text, unitsOf(text));
}

KVT_EXPORT void SysFreeString(BSTR string) {
    if (string == nullptr) return;
    Header* h = liveHeader("SysFreeString", string);
    h->mark = kFreed;
    CoTaskMemFree(h);
}

KVT_EXPORT UINT SysStringLen(BSTR string) {
    return string == nullptr ? 0 : liveHeader("SysStringLen", string)->bytes / UINT(sizeof(OLECHAR));
}

KVT_EXPORT UINT SysStringByteLen(BSTR string) {
    return string == nullptr ? 0 : liveHeader("SysStringByteLen", string)->bytes;
}

}  // extern "C"
