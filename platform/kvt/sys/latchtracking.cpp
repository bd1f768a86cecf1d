// Latch tracking: while g_sqlzUseLatchTracking is on, each thread's record
// of the latch it waits for and the latches it holds, kept where the EDU
// dump of another thread can read it.
#include <sys/types.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "latchtracking.h"
#include "sqlolatch.h"

KVT_EXPORT int32_t g_sqlzUseLatchTracking = 0;

namespace {

struct Record {
    std::mutex mutex;
    const void* waitingFor = nullptr;
    struct Hold {
        const void* latch;
        uint32_t mode;
    };
    std::vector<Hold> held;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<pid_t, std::shared_ptr<Record>> records;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: threads may end after the statics
    return *r;
}

// The calling thread's record, registered under its thread id while the
// thread lives.
class ThreadRecord {
public:
    ThreadRecord() : m_tid(gettid()), m_record(std::make_shared<Record>()) {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().records[m_tid] = m_record;
    }
    ~ThreadRecord() {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().records.erase(m_tid);
    }
    Record& record() { return *m_record; }

private:
    pid_t m_tid;
    std::shared_ptr<Record> m_record;
};

Record& myRecord() {
    thread_local ThreadRecord record;
    return record.record();
}

std::string hex(const void* p) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

}  // namespace

namespace kvt {

std::string trackedLatches(pid_t tid) {
    std::shared_ptr<Record> record;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        auto found = registry().records.find(tid);
        if (found == registry().records.end()) return {};
        record = found->second;
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    std::string text;
    if (record->waitingFor) text += "Waiting for latch " + hex(record->waitingFor) + "\n";
    for (const Record::Hold& hold : record->held) {
        char mode[16];
        std::snprintf(mode, sizeof mode, "0x%05" PRIx32, hold.mode);
        text += "Holding latch " + hex(hold.latch) + " mode " + mode + "\n";
    }
    return text;
}

}  // namespace kvt

extern "C" KVT_EXPORT void sqlo_track_wait_latch(const void* latch) {
    if (!__atomic_load_n(&g_sqlzUseLatchTracking, __ATOMIC_RELAXED)) return;
    Record& r = myRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.waitingFor = latch;
}

extern "C" KVT_EXPORT void sqlo_track_get_latch(uint32_t mode) {
    if (!__atomic_load_n(&g_sqlzUseLatchTracking, __ATOMIC_RELAXED)) return;
    Record& r = myRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.waitingFor) return;  // tracking came on between the wait and the take
    r.held.push_back({r.waitingFor, mode ? mode : static_cast<uint32_t>(SQLO_LATCH_EXCLUSIVE)});
    r.waitingFor = nullptr;
}

extern "C" KVT_EXPORT void sqlo_track_drop_latch(const void* latch) {
    if (!__atomic_load_n(&g_sqlzUseLatchTracking, __ATOMIC_RELAXED)) return;
    Record& r = myRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto hold = r.held.rbegin(); hold != r.held.rend(); ++hold)
        if (hold->latch == latch) {
            r.held.erase(std::next(hold).base());
            return;
        }
}
