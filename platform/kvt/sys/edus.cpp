// Engine threads (EDUs): one registry per process of every EDU the layer
// started and every thread that adopted a static-data block. A spawned EDU
// is a POSIX thread with a stack of at least 1 MiB; its id is its kernel
// thread id (what sqlogpid gives the thread), known once the thread has
// entered the registry, which happens before sqloSpawnEDU returns. An EDU
// whose body has returned stays in the registry, ended, until it is
// joined: by kvtEduJoin, kvtEduJoinAll, the next spawn or the next EDU that
// ends, so at most the last EDU to end waits unjoined.
#include "edus.h"

#include "futexevent.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "kvtexport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "latchtracking.h"
#include "sqloedu.h"
#include "sqloinst.h"
#include "sqlt.h"
#include "sqlzkrcb.h"

namespace {

// The component and function numbers of the EDU entries in the diagnostic log.
constexpr uint32_t kComponent = 15;
constexpr uint32_t kDumpEdu = 20;
// The least stack an EDU gets; more when the process's default is larger.
constexpr size_t kLeastStack = 1u << 20;

struct Edu {
    uint32_t id = 0;
    SQLO_EDU_SPAWN_ATTRS attributes{};
    bool adopted = false;
    SQLO_EDU_ENTRY entry = nullptr;
    unsigned char* block = nullptr;
    uint32_t blockSize = 0;
    pthread_t thread{};
    bool ended = false;    // under the registry's mutex
    bool joining = false;  // under the registry's mutex: someone joins it now
    std::mutex waitMutex;  // guards waitingOn
    std::string waitingOn;
    SQLO_STATIC_DATA data{};
    SQLZ_KRCB* krcb = nullptr;  // the node block the spawner served; null: the process's
};

struct Registry {
    std::mutex mutex;
    kvt::FutexEvent changed;  // an EDU entered, ended or was joined
    std::unordered_map<uint32_t, std::unique_ptr<Edu>> edus;
    int live = 0;   // spawned EDUs whose body has not returned (and spawns under way)
    int limit = 0;  // 0: none of the layer's own
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: EDUs may outlive static destruction
    return *r;
}

thread_local Edu* t_edu = nullptr;

uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

std::string nameOf(const SQLO_EDU_SPAWN_ATTRS& a) { return std::string(a.name, strnlen(a.name, sizeof a.name)); }

void initStaticData(SQLO_STATIC_DATA& data) {
    data = SQLO_STATIC_DATA{};
    data.messageFile = -1;
    int node = 0;
    if (sqloGetEnvNodeNum(&node) == 0) data.nodeNumber = node;
}

// An adopted thread that ends without kvtEduReleaseThread gives its block back here.
struct AdoptedRelease {
    bool armed = false;
    ~AdoptedRelease() {
        if (armed && t_edu && t_edu->adopted) kvtEduReleaseThread();
    }
};
thread_local AdoptedRelease t_adoptedRelease;

void reapEnded();

// Puts an EDU into the registry under its id. A thread id is reused only
// after its thread has ended: an ended EDU still held under it is taken out
// (once whoever joins it has done so) and handed back, for the caller to
// join outside the lock.
std::unique_ptr<Edu> enter(Registry& r, std::unique_lock<std::mutex>& lock, std::unique_ptr<Edu> e) {
    const uint32_t id = e->id;
    r.changed.wait(lock, [&] {
        auto at = r.edus.find(id);
        return at == r.edus.end() || !at->second->joining;
    });
    std::unique_ptr<Edu> stale;
    if (auto at = r.edus.find(id); at != r.edus.end()) {
        stale = std::move(at->second);
        at->second = std::move(e);
        if (stale->adopted) stale.reset();  // the block of an adopted thread that has gone
    } else {
        r.edus.emplace(id, std::move(e));
    }
    return stale;
}

void* runEdu(void* argument) {
    Edu* e = static_cast<Edu*>(argument);
    t_edu = e;
    const std::string name = nameOf(e->attributes);
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    kvt::letInterruptThrough();
    Registry& r = registry();
    std::unique_ptr<Edu> stale;
    {
        std::unique_lock lock(r.mutex);
        e->id = currentThreadId();
        stale = enter(r, lock, std::unique_ptr<Edu>(e));
    }
    r.changed.notifyAll();
    if (stale) pthread_join(stale->thread, nullptr);
    if (e->krcb) kvtKrcbServe(e->krcb);
    e->entry(e->block, e->blockSize);
    delete[] e->block;
    e->block = nullptr;
    t_edu = nullptr;
    reapEnded();  // an ending EDU joins those that ended before it
    {
        std::lock_guard lock(r.mutex);
        e->ended = true;
        --r.live;
    }
    r.changed.notifyAll();
    return nullptr;
}

// Removes the ended EDUs that nobody joins yet and joins their threads
// (outside the lock: a joined thread has left its body already).
void reapEnded() {
    Registry& r = registry();
    std::vector<std::unique_ptr<Edu>> ended;
    {
        std::lock_guard lock(r.mutex);
        for (auto at = r.edus.begin(); at != r.edus.end();) {
            if (at->second->ended && !at->second->joining) {
                ended.push_back(std::move(at->second));
                at = r.edus.erase(at);
            } else {
                ++at;
            }
        }
    }
    for (auto& e : ended) pthread_join(e->thread, nullptr);
    if (!ended.empty()) r.changed.notifyAll();
}

// Waits for one spawned EDU to end, then joins it. The caller holds `lock`.
void joinLocked(Registry& r, std::unique_lock<std::mutex>& lock, Edu* e) {
    e->joining = true;
    r.changed.wait(lock, [&] { return e->ended; });
    std::unique_ptr<Edu> owned = std::move(r.edus[e->id]);
    r.edus.erase(e->id);
    lock.unlock();
    pthread_join(owned->thread, nullptr);
    lock.lock();
    r.changed.notifyAll();
}

}  // namespace

namespace kvt {

EduWaitScope::EduWaitScope(const char* kind, const std::string& name) {
    if (Edu* e = t_edu) {
        std::string what = std::string(kind) + " " + name;
        std::lock_guard lock(e->waitMutex);
        e->waitingOn = std::move(what);
        marked_ = true;
    }
}

EduWaitScope::~EduWaitScope() {
    if (!marked_) return;
    Edu* e = t_edu;
    std::lock_guard lock(e->waitMutex);
    e->waitingOn.clear();
}

bool signalEdu(uint32_t eduId, int signal) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto at = r.edus.find(eduId);
    // Under the registry's lock the thread of a running EDU cannot end and
    // give its id to another.
    if (eduId == 0 || at == r.edus.end() || at->second->ended) return false;
    return syscall(SYS_tgkill, getpid(), static_cast<pid_t>(at->second->id), signal) == 0;
}

}  // namespace kvt

extern "C" KVT_EXPORT int sqloSpawnEDU(SQLO_EDU_ENTRY entry, const void* parameterBlock, uint32_t parameterSize,
                                       const SQLO_EDU_SPAWN_ATTRS* attributes, uint32_t* eduId) {
    if (!entry || !attributes || !eduId || (parameterSize != 0 && !parameterBlock)) return SQLO_CALL_FAILED;
    *eduId = 0;
    reapEnded();
    if (kvtFaultSpawn()) return SQLO_NO_RESOURCES;
    if (kvtFaultAllocation(nullptr, sizeof(Edu) + parameterSize)) return SQLO_NO_MEMORY;
    auto e = std::unique_ptr<Edu>(new (std::nothrow) Edu);
    if (!e) return SQLO_NO_MEMORY;
    if (parameterSize != 0) {
        e->block = new (std::nothrow) unsigned char[parameterSize];
        if (!e->block) return SQLO_NO_MEMORY;
        std::memcpy(e->block, parameterBlock, parameterSize);
    }
    e->blockSize = parameterSize;
    e->attributes = *attributes;
    e->attributes.name[sizeof e->attributes.name - 1] = '\0';
    e->entry = entry;
    e->joining = true;  // kept from the reapers until this call has read its id
    initStaticData(e->data);
    // An EDU spawned by a thread that serves another node's block (several
    // nodes as threads of one process) works for that node: it serves the
    // same block and carries its node number.
    if (sqlz_krcbp && sqlz_krcbp != kvtKrcbOfProcess()) {
        e->krcb = sqlz_krcbp;
        e->data.nodeNumber = sqlz_krcbp->nodeNumber;
    }

    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (r.limit > 0 && r.live >= r.limit) {
            delete[] e->block;
            return SQLO_NO_RESOURCES;
        }
        ++r.live;
    }
    pthread_attr_t threadAttributes;
    pthread_attr_init(&threadAttributes);
    size_t stack = 0;
    pthread_attr_getstacksize(&threadAttributes, &stack);
    pthread_attr_setstacksize(&threadAttributes, std::max(stack, kLeastStack));
    Edu* started = e.get();
    const int rc = pthread_create(&started->thread, &threadAttributes, runEdu, started);
    pthread_attr_destroy(&threadAttributes);
    if (rc != 0) {
        delete[] e->block;
        std::lock_guard lock(r.mutex);
        --r.live;
        return SQLO_NO_RESOURCES;
    }
    e.release();  // the thread puts it into the registry
    std::unique_lock lock(r.mutex);
    r.changed.wait(lock, [&] { return started->id != 0; });
    *eduId = started->id;
    started->joining = false;
    lock.unlock();
    r.changed.notifyAll();
    return 0;
}

extern "C" KVT_EXPORT int sqlo_does_thread_exist_as_an_EDU(uint32_t eduId) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto at = r.edus.find(eduId);
    return at != r.edus.end() && !at->second->ended;
}

extern "C" KVT_EXPORT SQLO_STATIC_DATA* sqlo_get_static_data(void) { return t_edu ? &t_edu->data : nullptr; }

extern "C" KVT_EXPORT void sqloDumpEDU(uint32_t eduId) {
    Registry& r = registry();
    std::string text;
    {
        std::lock_guard lock(r.mutex);
        const uint32_t id = eduId ? eduId : (t_edu ? t_edu->id : 0);
        auto at = r.edus.find(id);
        if (id == 0 || at == r.edus.end()) {
            text = "EDU " + std::to_string(eduId ? eduId : currentThreadId()) + ": no such EDU";
        } else {
            Edu& e = *at->second;
            std::string waiting;
            {
                std::lock_guard waitLock(e.waitMutex);
                waiting = e.waitingOn;
            }
            const SQLO_EDU_SPAWN_ATTRS& a = e.attributes;
            const char* state = e.ended ? "ended" : !waiting.empty() ? "waiting" : "running";
            char words[128];
            std::snprintf(words, sizeof words, "Attributes: %u %u %u %u %u", a.stackWord, a.secondWord, a.flagWord,
                          a.classValue, a.eduClass);
            text = "EDU name: " + nameOf(a) + "\nEDU id: " + std::to_string(e.id) + "\nState: " + state +
                   (e.adopted ? " (adopted thread)" : "") + "\nWaiting on: " + (waiting.empty() ? "nothing" : waiting) +
                   "\n" + words;
            // The latches it waits for and holds, while latch tracking records them.
            const std::string latches = kvt::trackedLatches(static_cast<pid_t>(e.id));
            if (!latches.empty()) text += "\n" + latches.substr(0, latches.size() - 1);
        }
    }
    sqlt_logerr_str(kComponent, kDumpEdu, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_ERROR);
}

extern "C" KVT_EXPORT int kvtEduAdoptThread(const char* name, uint32_t* eduId) {
    if (!eduId) return SQLO_CALL_FAILED;
    if (t_edu) {
        *eduId = t_edu->id;
        return SQLO_ALREADY_ATTACHED;
    }
    auto e = std::make_unique<Edu>();
    e->adopted = true;
    if (name) std::strncpy(e->attributes.name, name, sizeof e->attributes.name - 1);
    e->id = currentThreadId();
    initStaticData(e->data);
    Registry& r = registry();
    std::unique_ptr<Edu> stale;
    {
        std::unique_lock lock(r.mutex);
        t_edu = e.get();
        stale = enter(r, lock, std::move(e));
    }
    if (stale) pthread_join(stale->thread, nullptr);
    t_adoptedRelease.armed = true;
    *eduId = t_edu->id;
    return 0;
}

extern "C" KVT_EXPORT int kvtEduReleaseThread(void) {
    Edu* e = t_edu;
    if (!e || !e->adopted) return SQLO_CALL_FAILED;
    std::unique_ptr<Edu> owned;
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        auto at = r.edus.find(e->id);
        if (at != r.edus.end()) {
            owned = std::move(at->second);
            r.edus.erase(at);
        }
    }
    t_edu = nullptr;
    r.changed.notifyAll();
    return 0;
}

extern "C" KVT_EXPORT uint32_t kvtEduCurrentId(void) { return t_edu ? t_edu->id : 0; }

extern "C" KVT_EXPORT int kvtEduJoin(uint32_t eduId) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    for (;;) {
        auto at = r.edus.find(eduId);
        if (at == r.edus.end()) return 0;  // ended and joined already
        Edu* e = at->second.get();
        if (e->adopted || e == t_edu) return SQLO_CALL_FAILED;
        if (!e->joining) {
            joinLocked(r, lock, e);
            return 0;
        }
        r.changed.waitOnce(lock);  // another joins it, or its spawn is under way
    }
}

extern "C" KVT_EXPORT int kvtEduJoinAll(void) {
    Registry& r = registry();
    int joined = 0;
    std::unique_lock lock(r.mutex);
    for (;;) {
        Edu* next = nullptr;
        for (auto& [id, e] : r.edus)
            if (!e->adopted && !e->joining && e.get() != t_edu) {
                next = e.get();
                break;
            }
        if (!next) break;
        joinLocked(r, lock, next);
        ++joined;
    }
    return joined;
}

extern "C" KVT_EXPORT int kvtEduCount(void) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.live;
}

extern "C" KVT_EXPORT void kvtEduSetLimit(int count) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.limit = count > 0 ? count : 0;
}

extern "C" KVT_EXPORT int kvtEduGetInfo(uint32_t eduId, KVT_EDU_INFO* info) {
    if (!info) return SQLO_CALL_FAILED;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto at = r.edus.find(eduId);
    if (at == r.edus.end()) return SQLO_CALL_FAILED;
    const Edu& e = *at->second;
    *info = KVT_EDU_INFO{};
    info->eduId = e.id;
    std::memcpy(info->name, e.attributes.name, sizeof info->name);
    if (!e.adopted) info->attributes = e.attributes;
    info->adopted = e.adopted;
    info->ended = e.ended;
    std::lock_guard waitLock(at->second->waitMutex);
    std::strncpy(info->waitingOn, e.waitingOn.c_str(), sizeof info->waitingOn - 1);
    return 0;
}
