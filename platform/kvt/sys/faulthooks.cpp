// The fault hooks: one set per process, under one mutex (the hooks are
// checked on failure paths and in tests, never in a hot loop that matters).
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "killpoints.h"

namespace {

struct AllocationHook {
    unsigned n = 0;  // 0: not set
    const void* pool = nullptr;
    size_t minSize = 0;
    unsigned seen = 0;
};

struct CountHook {
    unsigned n = 0;
    int how = 0;
    unsigned seen = 0;
};

struct Hooks {
    std::mutex mutex;
    AllocationHook allocation;
    CountHook write;
    CountHook sync;
    unsigned long allocations = 0;
};

Hooks& hooks() {
    static Hooks* h = new Hooks;  // never destroyed: hooks run until the last exit handler
    return *h;
}

// Counts one call against a hook; true on the call it names.
bool fires(unsigned n, unsigned& seen) { return n != 0 && ++seen == n; }

std::optional<unsigned> number(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        size_t end = text.find(separator, at);
        parts.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

int writeKind(std::string_view how) {
    if (how == "short") return KVT_FAULT_WRITE_SHORT;
    if (how == "eio") return KVT_FAULT_WRITE_EIO;
    if (how == "enospc") return KVT_FAULT_WRITE_ENOSPC;
    return 0;
}

// One hook of a KVT_FAULT text, applied to `into`; false when it cannot be read.
bool parseHook(std::string_view hook, Hooks& into) {
    std::vector<std::string_view> parts = split(hook, ':');
    std::optional<unsigned> n = parts.size() >= 2 ? number(parts[1]) : std::nullopt;
    if (!n || *n == 0 || parts.size() > 3) return false;
    if (parts[0] == "alloc") {
        size_t minSize = 0;
        if (parts.size() == 3) {
            std::optional<unsigned> min = parts[2].substr(0, 4) == "min=" ? number(parts[2].substr(4)) : std::nullopt;
            if (!min) return false;
            minSize = *min;
        }
        into.allocation = {*n, nullptr, minSize, 0};
        return true;
    }
    if (parts[0] == "write") {
        int how = parts.size() == 3 ? writeKind(parts[2]) : KVT_FAULT_WRITE_SHORT;
        if (how == 0) return false;
        into.write = {*n, how, 0};
        return true;
    }
    if (parts[0] == "fsync" && parts.size() == 2) {
        into.sync = {*n, 0, 0};
        return true;
    }
    return false;
}

}  // namespace

extern "C" KVT_EXPORT int kvtFaultSet(const char* spec) {
    if (!spec) return -1;
    Hooks parsed;
    for (std::string_view hook : split(spec, ','))
        if (!parseHook(hook, parsed)) return -1;
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    if (parsed.allocation.n) h.allocation = parsed.allocation;
    if (parsed.write.n) h.write = parsed.write;
    if (parsed.sync.n) h.sync = parsed.sync;
    return 0;
}

extern "C" KVT_EXPORT void kvtFaultFailAllocation(unsigned n, const void* pool, size_t minSize) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.allocation = {n, pool, minSize, 0};
}

extern "C" KVT_EXPORT void kvtFaultFailWrite(unsigned n, int how) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.write = {n, how, 0};
}

extern "C" KVT_EXPORT void kvtFaultFailSync(unsigned n) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    h.sync = {n, 0, 0};
}

extern "C" KVT_EXPORT void kvtFaultReset(void) {
    {
        Hooks& h = hooks();
        std::lock_guard lock(h.mutex);
        h.allocation = {};
        h.write = {};
        h.sync = {};
        h.allocations = 0;
    }
    kvt::resetKillPoints();
}

extern "C" KVT_EXPORT int kvtFaultAllocation(const void* pool, size_t size) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    ++h.allocations;
    AllocationHook& a = h.allocation;
    if (a.n == 0 || (a.pool && a.pool != pool) || size < a.minSize) return 0;
    return fires(a.n, a.seen);
}

extern "C" KVT_EXPORT int kvtFaultWrite(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.write.n, h.write.seen) ? h.write.how : 0;
}

extern "C" KVT_EXPORT int kvtFaultSync(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return fires(h.sync.n, h.sync.seen);
}

extern "C" KVT_EXPORT unsigned long kvtFaultAllocationCount(void) {
    Hooks& h = hooks();
    std::lock_guard lock(h.mutex);
    return h.allocations;
}

namespace {

// KVT_FAULT is read once, when the library loads.
[[maybe_unused]] const bool environmentRead = [] {
    if (const char* spec = std::getenv("KVT_FAULT"); spec && kvtFaultSet(spec) != 0) {
        static const char message[] = "KVT_FAULT: the hooks cannot be read; none are set\n";
        (void)!write(2, message, sizeof message - 1);
    }
    return true;
}();

}  // namespace
