// Wait/post areas: four 32-bit words of the caller's memory, used through
// std::atomic_ref and futexes (private ones for an EDU area, shared ones for
// an IPC area, which may lie in memory that processes share).
//   word 0  the futex word: moves on at every post, end and clock change
//   word 1  the state: a mark that the area is set up, and the bits below
//   word 2  the post code
//   word 3  the waiters now in the area (the end waits for it to be 0)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <optional>

#include "clock.h"
#include "edus.h"
#include "futexevent.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlowaitpost.h"

namespace {

constexpr uint32_t kMark = 0x57500000;  // set up
constexpr uint32_t kMarkMask = 0xFFFF0000;
constexpr uint32_t kPosted = 0x1;
constexpr uint32_t kEnded = 0x2;
constexpr uint32_t kShared = 0x4;  // an IPC area

using Word = std::atomic_ref<uint32_t>;

struct Area {
    explicit Area(SQLO_WAITPOST_AREA* a)
        : raw(a), futex(a->words[0]), state(a->words[1]), code(a->words[2]), waiters(a->words[3]) {}
    SQLO_WAITPOST_AREA* raw;
    Word futex, state, code, waiters;

    bool setUp() const { return (state.load(std::memory_order_acquire) & kMarkMask) == kMark; }
    int privacy() const { return state.load(std::memory_order_relaxed) & kShared ? 0 : FUTEX_PRIVATE_FLAG; }
};

// Wakes a timed waiter of the area when the engine clock changes.
struct ClockWake final : kvt::ClockListener {
    explicit ClockWake(Area& a) : area(a) { kvt::addClockListener(this); }
    ~ClockWake() { kvt::removeClockListener(this); }
    void clockMoved() override {
        area.futex.fetch_add(1, std::memory_order_release);
        kvt::futexWake(&area.raw->words[0], INT_MAX, area.privacy());
    }
    Area& area;
};

int init(SQLO_WAITPOST_AREA* raw, uint32_t kind) {
    if (!raw) return SQLO_CALL_FAILED;
    Area a(raw);
    a.futex.store(0, std::memory_order_relaxed);
    a.code.store(0, std::memory_order_relaxed);
    a.waiters.store(0, std::memory_order_relaxed);
    a.state.store(kMark | kind, std::memory_order_release);
    return 0;
}

int term(SQLO_WAITPOST_AREA* raw) {
    if (!raw) return SQLO_CALL_FAILED;
    Area a(raw);
    uint32_t s = a.state.load(std::memory_order_acquire);
    do {
        if ((s & kMarkMask) != kMark || (s & kEnded)) return SQLO_CALL_FAILED;
    } while (!a.state.compare_exchange_weak(s, s | kEnded, std::memory_order_acq_rel));
    const int privacy = a.privacy();
    a.futex.fetch_add(1, std::memory_order_release);
    kvt::futexWake(&raw->words[0], INT_MAX, privacy);
    // Every waiter leaves before the caller may free the memory.
    for (uint32_t w; (w = a.waiters.load(std::memory_order_acquire)) != 0;)
        kvt::futexWait(&raw->words[3], w, std::nullopt, privacy);
    a.state.store(0, std::memory_order_release);
    return 0;
}

}  // namespace

extern "C" KVT_EXPORT int sqloInitEDUWaitPost(SQLO_WAITPOST_AREA* area, uint32_t) { return init(area, 0); }

extern "C" KVT_EXPORT int sqloInitIPCWaitPost(SQLO_WAITPOST_AREA* area, uint32_t) { return init(area, kShared); }

extern "C" KVT_EXPORT int sqloResetIPCWaitPost(SQLO_WAITPOST_AREA* area) {
    if (!area) return SQLO_CALL_FAILED;
    Area a(area);
    uint32_t s = a.state.load(std::memory_order_acquire);
    do {
        if ((s & kMarkMask) != kMark || (s & kEnded)) return SQLO_CALL_FAILED;
    } while (!a.state.compare_exchange_weak(s, s & ~kPosted, std::memory_order_acq_rel));
    return 0;
}

extern "C" KVT_EXPORT int sqloPostIPCWaitPost(SQLO_WAITPOST_AREA* area, int32_t postCode) {
    if (!area) return SQLO_CALL_FAILED;
    Area a(area);
    uint32_t s = a.state.load(std::memory_order_acquire);
    if ((s & kMarkMask) != kMark || (s & kEnded)) return SQLO_CALL_FAILED;
    a.code.store(static_cast<uint32_t>(postCode), std::memory_order_relaxed);
    do {
        if ((s & kMarkMask) != kMark || (s & kEnded)) return SQLO_CALL_FAILED;
    } while (!a.state.compare_exchange_weak(s, s | kPosted, std::memory_order_acq_rel));
    a.futex.fetch_add(1, std::memory_order_release);
    kvt::futexWake(&area->words[0], INT_MAX, a.privacy());
    return 0;
}

extern "C" KVT_EXPORT int sqloWaitIPCWaitPost(SQLO_WAITPOST_AREA* area, int32_t* postCode, int32_t timeout,
                                              uint32_t) {
    if (!area || timeout < -1) return SQLO_CALL_FAILED;
    Area a(area);
    auto look = [&](int& rc) {
        const uint32_t s = a.state.load(std::memory_order_acquire);
        if ((s & kMarkMask) != kMark) {
            rc = SQLO_CALL_FAILED;
        } else if (s & kEnded) {
            rc = SQLO_LATCH_CONFLICT;
        } else if (s & kPosted) {
            if (postCode) *postCode = static_cast<int32_t>(a.code.load(std::memory_order_relaxed));
            rc = 0;
        } else {
            return false;
        }
        return true;
    };
    int rc = 0;
    if (look(rc)) return rc;
    if (timeout == 0) return SQLO_TIMED_OUT;

    a.waiters.fetch_add(1, std::memory_order_acq_rel);
    {
        const int64_t deadline = timeout > 0 ? kvt::engineNowMicros() + int64_t{timeout} * 1000 : 0;
        std::optional<ClockWake> wake;
        if (timeout > 0) wake.emplace(a);
        char address[32];
        std::snprintf(address, sizeof address, "%p", static_cast<void*>(area));
        kvt::EduWaitScope waiting("wait/post area", address);
        const int privacy = a.privacy();
        for (;;) {
            const uint32_t seen = a.futex.load(std::memory_order_acquire);
            if (look(rc)) break;
            std::optional<std::chrono::steady_clock::time_point> until;
            if (timeout > 0) {
                if (kvt::engineNowMicros() >= deadline) {
                    rc = SQLO_TIMED_OUT;
                    break;
                }
                until = kvt::realTimeOf(deadline);
            }
            kvt::futexWait(&area->words[0], seen, until, privacy);
        }
    }
    // The last touch of the area: an ending thread may free it once the count is 0.
    const int privacy = a.privacy();
    if (a.waiters.fetch_sub(1, std::memory_order_acq_rel) == 1) kvt::futexWake(&area->words[3], INT_MAX, privacy);
    return rc;
}

extern "C" KVT_EXPORT int sqloTermEDUWaitPost(SQLO_WAITPOST_AREA* area) { return term(area); }

extern "C" KVT_EXPORT int sqloTermIPCWaitPost(SQLO_WAITPOST_AREA* area) { return term(area); }
