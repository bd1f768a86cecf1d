/*
 * Keeps locks by name, each with its holders and a queue of waiters, and maps agents to the
 * LockTable that serves them. A request is granted at once or parked in wait; whoever removes or
 * weakens a grant runs grantWaiters, which enters the next grants and wakes their agents. X and Z
 * on a table also lock a file, to shut out other processes. Held locks of an agent with a keeper
 * belong to that application and outlast the agent's unit. A table's state is guarded by mutex_,
 * and g_keepersMutex is taken before it.
 */
#include "locktable.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "kvtnumbers.h"
#include "lockmodes.h"
#include "sqlt.h"

namespace kvt::lock {

namespace {

constexpr uint32_t kComponent = 0x10;  // the lock manager's diagnostic entries
constexpr uint32_t kFunctionWait = 1;

// The next wait of the process answers a deadlock (kvtLockInjectDeadlock).
std::atomic<bool> g_injectDeadlock{false};

bool validKind(uint8_t kind) {
    switch (kind) {
    case SQLP_KIND_TABLE:
    case SQLP_KIND_POOL:
    case SQLP_KIND_LOAD_OBJECT:
    case SQLP_KIND_TABLE_OBJECT:
    case SQLP_KIND_POOL_LOAD:
    case SQLP_KIND_LOAD_N:
    case SQLP_KIND_LOAD_BIG_N:
    case SQLP_KIND_ROW:
    case SQLP_KIND_OWNER:
        return true;
    default:
        return false;
    }
}

int32_t millisOf(int32_t seconds) {
    if (seconds < 0) return -1;
    // The largest count that still fits is 2147483 s, or 2147483000 ms; from 2147484 s on the
    // result stays at INT32_MAX.
    return seconds > INT32_MAX / 1000 ? INT32_MAX : seconds * 1000;
}

std::string nameText(const LockName& n) {
    char text[96];
    std::snprintf(text, sizeof text, "kind '%c' pool %u object %u row %u", n.kind, n.pool, n.object, n.row);
    return text;
}

}  // namespace

// sqlplrq answers from its kept grant while this number stands still, so a path that removes a
// grant or moves it to another owner has to raise it.
std::atomic<uint64_t>& lockChanges() {
    static std::atomic<uint64_t> count{0};
    return count;
}

namespace {
void noteLockChange() { lockChanges().fetch_add(1, std::memory_order_acq_rel); }
}  // namespace

LockTable::LockTable(std::string folder, int32_t lockTimeout) : folder_(std::move(folder)), lockTimeout_(lockTimeout) {}

// forgetTable runs before mutex_ is taken, in keeping with the order of the two mutexes. The
// agents' bindings are not cleared here, so agents have to be unbound first.
LockTable::~LockTable() {
    noteLockChange();
    forgetTable(this);
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& [name, file] : files_) {
        sqloNLCKUnlock(file.get());
        sqloNLCKTerm(file.get());
    }
}

// Fields that do not matter for the kind are zeroed, so requests that differ only there meet at
// one lock: a table request with row 7 names the same lock as one with row 0.
LockName LockTable::nameOf(const SQLP_LOCK_REQUEST& r) {
    return {r.kind, r.poolId, r.kind == SQLP_KIND_POOL ? uint16_t(0) : r.objectId,
            r.kind == SQLP_KIND_ROW ? r.rowId : 0};
}

LockTable::Holder* LockTable::exactHolder(Lock& lock, const void* owner) {
    for (Holder& h : lock.holders)
        if (h.owner == owner) return &h;
    return nullptr;
}

const void* LockTable::keeperOf(const void* agent) const {
    const auto it = keepers_.find(agent);
    return it == keepers_.end() ? nullptr : it->second;
}

// An agent does not conflict with what its application keeps, so agents of one application share
// its kept locks.
bool LockTable::ownedByAgent(const Holder& h, const void* agent) const {
    if (h.owner == agent) return true;
    const void* keeper = keeperOf(agent);
    return keeper && h.owner == keeper;
}

LockTable::Holder* LockTable::holderOf(Lock& lock, const void* agent) {
    if (Holder* h = exactHolder(lock, agent)) return h;
    const void* keeper = keeperOf(agent);
    return keeper ? exactHolder(lock, keeper) : nullptr;
}

// Each holder entry has its name in byOwner_ under the same owner; endUnitOfWork finds locks only
// through that list.
void LockTable::addHolder(const LockName& name, Lock& lock, const void* agent, uint32_t mode, bool held) {
    const void* keeper = keeperOf(agent);
    const void* owner = held && keeper ? keeper : agent;
    lock.holders.push_back({owner, mode, held});
    byOwner_[owner].push_back(name);
}

// Brings an entry under the owner its held flag calls for: the keeper when it is held and there is
// one, else the agent. If that owner already has an entry the two are merged, the mode by join, so
// an owner has one entry per lock. Afterwards h may point nowhere.
void LockTable::place(const LockName& name, Lock& lock, Holder* h, const void* agent) {
    const void* keeper = keeperOf(agent);
    const void* owner = h->held && keeper ? keeper : agent;
    if (h->owner == owner) return;
    noteLockChange();
    const void* from = h->owner;
    const uint32_t mode = h->mode;
    const bool held = h->held;
    removeHolder(name, lock, from);  // h is gone from here on
    if (Holder* other = exactHolder(lock, owner)) {
        other->mode = join(other->mode, mode);
        other->held = other->held || held;
        return;
    }
    lock.holders.push_back({owner, mode, held});
    byOwner_[owner].push_back(name);
}

bool LockTable::grantable(const Lock& lock, const void* agent, uint32_t mode) const {
    for (const Holder& h : lock.holders)
        if (!ownedByAgent(h, agent) && !compatible(h.mode, mode)) return false;
    return true;
}

bool LockTable::needsFile(const LockName& name, uint32_t mode) {
    return name.kind == SQLP_KIND_TABLE && (mode == SQLP_MODE_X || mode == SQLP_MODE_Z);
}

int32_t LockTable::waitSeconds(const SQLP_LOCK_REQUEST& r) const {
    if (r.timeout == SQLP_WAIT_LOCKTIMEOUT) return lockTimeout_;
    if (r.timeout == SQLP_WAIT_NONE) return 0;
    return r.timeout < 0 ? -1 : r.timeout;
}

// Walks the queue from the front, judging each waiter against the grants just made. A new request
// that does not fit ends the walk, so later ones that would fit cannot keep passing it. The caller
// holds mutex_.
void LockTable::grantWaiters(const LockName& name, Lock& lock) {
    for (auto it = lock.waiters.begin(); it != lock.waiters.end();) {
        Waiter* w = *it;
        if (!grantable(lock, w->agent, w->mode)) {
            // New requests keep their order; a conversion behind a stuck one may go.
            if (!w->conversion) break;
            ++it;
            continue;
        }
        if (!w->instant) {
            if (Holder* h = holderOf(lock, w->agent)) {
                h->mode = w->mode;
                h->held = h->held || w->held;
                place(name, lock, h, w->agent);
            } else {
                addHolder(name, lock, w->agent, w->mode, w->held);
            }
        }
        // The waiter lives on its own thread's stack, but that thread cannot leave wait without
        // mutex_, so it is still there when it is erased from the queue.
        w->granted = true;
        sqloPostIPCWaitPost(&w->area, 0);
        it = lock.waiters.erase(it);
    }
}

// Returns 0 with the grant already entered by grantWaiters, or an error with the waiter out of the
// queue. A wait of 0 s answers SQLP_LOCK_TIMEOUT without queueing, and leaves an injected deadlock
// for a later wait.
int LockTable::wait(std::unique_lock<std::mutex>& guard, const LockName& name, Lock& lock, Waiter& waiter,
                    int32_t seconds) {
    if (seconds == 0) return SQLP_LOCK_TIMEOUT;
    if (g_injectDeadlock.exchange(false)) return SQLP_DEADLOCK;
    sqloInitEDUWaitPost(&waiter.area, 0);
    // Conversions go before the first new request.
    auto at = waiter.conversion
                  ? std::find_if(lock.waiters.begin(), lock.waiters.end(), [](Waiter* w) { return !w->conversion; })
                  : lock.waiters.end();
    lock.waiters.insert(at, &waiter);
    guard.unlock();
    int32_t code = 0;
    sqloWaitIPCWaitPost(&waiter.area, &code, millisOf(seconds), 0);
    guard.lock();
    // The flag decides, not the wait's result: a grant may come between the time-out and taking
    // the mutex again. After a grant the lock is not touched here, since an instant waiter leaves
    // nothing that keeps its entry in locks_.
    if (!waiter.granted) {
        lock.waiters.remove(&waiter);
        grantWaiters(name, lock);  // those behind it may go now
    }
    sqloTermEDUWaitPost(&waiter.area);
    if (waiter.granted) return 0;
    // The text is made under mutex_, which describe needs, and written without it, so that logging
    // holds nobody up.
    const std::string text = "Lock time-out after " + std::to_string(seconds) + " s: agent " +
                             std::to_string(reinterpret_cast<uintptr_t>(waiter.agent)) + " waited for " +
                             modeName(waiter.mode) + " on " + nameText(name) + "\n" + describe();
    guard.unlock();
    sqlt_logerr_str(kComponent, kFunctionWait, 10, text.c_str(), nullptr, 0, 2);
    guard.lock();
    return SQLP_LOCK_TIMEOUT;
}

void LockTable::forget(const LockName& name) {
    auto it = locks_.find(name);
    if (it != locks_.end() && it->second.holders.empty() && it->second.waiters.empty()) locks_.erase(it);
}

// Compares the owner exactly, so callers pass h->owner rather than the agent, whose lock may stand
// under its keeper.
void LockTable::removeHolder(const LockName& name, Lock& lock, const void* owner) {
    noteLockChange();
    std::erase_if(lock.holders, [owner](const Holder& h) { return h.owner == owner; });
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) byOwner_.erase(it);
}

// A lock already held is converted to the join of its mode and the asked one, so asking again
// never weakens it. Requests are not counted, and one release ends them all.
int LockTable::request(const void* agent, SQLP_LOCK_REQUEST& r, Ask ask) {
    if (ask != Ask::Request) noteLockChange();
    if (!validMode(r.mode) || !validKind(r.kind)) return SQLP_LOCK_NOT_VALID;
    const LockName name = nameOf(r);
    const bool hold = ask == Ask::Hold || (r.duration == SQLP_DURATION_HELD && (r.attributes & SQLP_ATTR_HOLD));
    const int32_t seconds = waitSeconds(r);
    std::unique_lock<std::mutex> guard(mutex_);
    Lock& lock = locks_[name];
    Holder* mine = holderOf(lock, agent);
    const bool converting = mine != nullptr;
    const uint32_t before = mine ? mine->mode : SQLP_MODE_NONE;
    const uint32_t target = mine ? join(before, r.mode) : r.mode;
    // A conversion may pass the queue, but a new request waits behind anyone already queued, even
    // when it fits the holders.
    const bool now = grantable(lock, agent, target) && (converting || lock.waiters.empty());

    if (r.duration == SQLP_DURATION_INSTANT && ask == Ask::Request) {
        // Nothing is kept: mode SIX asks what the agent holds, any other
        // mode waits until it could be granted.
        int rc = 0;
        if (r.mode != SQLP_MODE_SIX && !now) {
            Waiter w{agent, target, converting, true, false};
            rc = wait(guard, name, lock, w, seconds);
        }
        r.heldMode = rc == 0 ? before : r.heldMode;
        forget(name);
        return rc;
    }
    if (now) {
        if (mine) {
            mine->mode = target;
            mine->held = mine->held || hold;
            place(name, lock, mine, agent);
        } else {
            addHolder(name, lock, agent, target, hold);
        }
    } else {
        Waiter w{agent, target, converting, false, hold};
        if (int rc = wait(guard, name, lock, w, seconds)) {
            forget(name);
            return rc;
        }
    }
    r.heldMode = target;
    // Only the step into X or Z takes the file; going from X to Z finds it taken.
    if (!needsFile(name, target) || needsFile(name, before)) return 0;
    // takeFile locks mutex_ itself and may wait for another process; the grant already entered
    // keeps conflicting agents out meanwhile. The file wait starts with the full time again, so 10
    // s can become 20 in all.
    guard.unlock();
    const int rc = takeFile(name, seconds);
    guard.lock();
    if (rc == 0) return 0;
    // Another process holds the table: the grant is taken back.
    Lock& again = locks_[name];
    if (!converting) {
        if (Holder* h = holderOf(again, agent)) removeHolder(name, again, h->owner);
    } else if (Holder* h = holderOf(again, agent)) {
        h->mode = before;
    }
    grantWaiters(name, again);
    forget(name);
    r.heldMode = before;
    return rc;
}

int LockTable::release(const void* agent, const SQLP_LOCK_REQUEST& r) {
    const LockName name = nameOf(r);
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = locks_.find(name);
    Holder* h = it == locks_.end() ? nullptr : holderOf(it->second, agent);
    if (!h) return SQLP_LOCK_NOT_HELD;
    const uint32_t before = h->mode;
    removeHolder(name, it->second, h->owner);
    // Done under the same mutex_ as the grants that follow, so a waiter granted X finds the old
    // file lock gone when it comes to takeFile.
    if (needsFile(name, before)) giveFile(name);
    grantWaiters(name, it->second);
    forget(name);
    return 0;
}

int LockTable::unhold(const void* agent, SQLP_LOCK_REQUEST& r) {
    noteLockChange();
    const LockName name = nameOf(r);
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = locks_.find(name);
    Holder* h = it == locks_.end() ? nullptr : holderOf(it->second, agent);
    if (!h) return SQLP_LOCK_NOT_HELD;
    h->held = false;
    r.heldMode = h->mode;
    // An application's kept lock becomes the agent's: it ends with its unit.
    place(name, it->second, h, agent);
    return 0;
}

// The new mode must be covered by the held one. Unlike request, this sets the held flag afresh
// from the request, so a downgrade can end the hold.
int LockTable::downgrade(const void* agent, SQLP_LOCK_REQUEST& r) {
    noteLockChange();
    const LockName name = nameOf(r);
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = locks_.find(name);
    Holder* h = it == locks_.end() ? nullptr : holderOf(it->second, agent);
    if (!h) return SQLP_LOCK_NOT_HELD;
    if (!validMode(r.mode) || !covers(h->mode, r.mode)) return SQLP_LOCK_NOT_VALID;
    const uint32_t before = h->mode;
    if (r.mode == SQLP_MODE_NONE) {
        removeHolder(name, it->second, h->owner);
    } else {
        h->mode = r.mode;
        h->held = r.duration == SQLP_DURATION_HELD && (r.attributes & SQLP_ATTR_HOLD);
        place(name, it->second, h, agent);
    }
    // From Z to X the file stays locked; it goes only when the new mode no longer needs it.
    if (needsFile(name, before) && !needsFile(name, r.mode)) giveFile(name);
    grantWaiters(name, it->second);
    r.heldMode = r.mode;
    forget(name);
    return 0;
}

// Called with an agent at the end of its unit, or by endKeeping with an application and all set.
// Owners are matched exactly, so an agent's unit end passes over what its keeper owns.
void LockTable::endUnitOfWork(const void* owner, bool all) {
    noteLockChange();
    std::lock_guard<std::mutex> guard(mutex_);
    auto mine = byOwner_.find(owner);
    if (mine == byOwner_.end()) return;
    // The agent's list goes whole (one erase per lock from it would make a
    // unit's end quadratic in its locks); the held ones come back into it.
    std::vector<LockName> names = std::move(mine->second);
    byOwner_.erase(mine);
    std::vector<LockName> kept;
    for (const LockName& name : names) {
        auto it = locks_.find(name);
        if (it == locks_.end()) continue;
        Holder* h = exactHolder(it->second, owner);
        if (!h) continue;
        if (h->held && !all) {
            kept.push_back(name);
            continue;
        }
        const uint32_t before = h->mode;
        // removeHolder is not used because the owner's list is already out of byOwner_.
        std::erase_if(it->second.holders, [owner](const Holder& x) { return x.owner == owner; });
        if (needsFile(name, before)) giveFile(name);
        grantWaiters(name, it->second);
        forget(name);
    }
    if (!kept.empty()) byOwner_[owner] = std::move(kept);
}

// Decides the owner of later grants only; entries already made stay where they are until place
// sees them.
void LockTable::setKeeper(const void* agent, const void* application) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (application) keepers_[agent] = application;
    else keepers_.erase(agent);
}

void LockTable::forgetAgent(const void* agent) { setKeeper(agent, nullptr); }

size_t LockTable::ownedBy(const void* owner) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = byOwner_.find(owner);
    return it == byOwner_.end() ? 0 : it->second.size();
}

std::string LockTable::describe() const {
    std::string text;
    for (const auto& [name, lock] : locks_) {
        for (const Holder& h : lock.holders)
            text += "  owner " + std::to_string(reinterpret_cast<uintptr_t>(h.owner)) + " holds " + modeName(h.mode) +
                    (h.held ? " (held)" : "") + " on " + nameText(name) + "\n";
        for (const Waiter* w : lock.waiters)
            text += "  agent " + std::to_string(reinterpret_cast<uintptr_t>(w->agent)) + " waits for " +
                    modeName(w->mode) + " on " + nameText(name) + "\n";
    }
    return text.empty() ? "  no locks\n" : text;
}

void LockTable::dump(const char* why) {
    std::string text;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        text = std::string(why) + "\n" + describe();
    }
    sqlt_logerr_str(kComponent, kFunctionWait, 20, text.c_str(), nullptr, 0, 3);
}

// Called without mutex_, which it takes for the map and lets go for the wait. Pool 2, object 5
// uses the file T00002.00005 in the locks folder. On failure the slot is removed, so giveFile
// finds nothing to unlock.
int LockTable::takeFile(const LockName& name, int32_t seconds) {
    SQLO_NLCK* file = nullptr;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const std::string folder = folder_ + "/locks";
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return SQLO_ACCESS_DENIED;
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "/T%05u.%05u", name.pool, name.object);
        auto& slot = files_[name];
        slot = std::make_unique<SQLO_NLCK>();
        if (int rc = sqloNLCKInit(slot.get(), (folder + leaf).c_str())) {
            files_.erase(name);
            return rc;
        }
        file = slot.get();
    }
    const int rc = sqloNLCKLock(file, millisOf(seconds));
    if (rc == 0) return 0;
    std::lock_guard<std::mutex> guard(mutex_);
    sqloNLCKTerm(file);
    files_.erase(name);
    return rc == SQLO_TIMED_OUT ? SQLP_LOCK_TIMEOUT : rc;
}

void LockTable::giveFile(const LockName& name) {
    auto it = files_.find(name);
    if (it == files_.end()) return;
    sqloNLCKUnlock(it->second.get());
    sqloNLCKTerm(it->second.get());
    files_.erase(it);
}

namespace {

std::mutex g_agentsMutex;
std::unordered_map<const void*, LockTable*>& agents() {
    static auto* map = new std::unordered_map<const void*, LockTable*>;  // outlives every agent
    return *map;
}

// The applications that keep their held locks, with the tables their
// agents were bound to (where such locks can be). Taken before any table's
// mutex, never under one.
std::mutex g_keepersMutex;
std::unordered_map<const void*, std::vector<LockTable*>>& keepers() {
    static auto* map = new std::unordered_map<const void*, std::vector<LockTable*>>;
    return *map;
}

}  // namespace

// Called by the table's destructor, so that keptLocks and endKeeping do not reach a table that is
// gone.
void forgetTable(LockTable* table) {
    std::lock_guard<std::mutex> g(g_keepersMutex);
    for (auto& [application, tables] : keepers()) std::erase(tables, table);
}

void keepHeldLocks(const void* application) {
    std::lock_guard<std::mutex> g(g_keepersMutex);
    keepers().try_emplace(application);
}

size_t keptLocks(const void* application) {
    std::lock_guard<std::mutex> g(g_keepersMutex);
    const auto it = keepers().find(application);
    size_t n = 0;
    if (it != keepers().end())
        for (LockTable* t : it->second) n += t->ownedBy(application);
    return n;
}

// The mutex stays held while the tables are worked on, so none can finish its destructor, which
// would wait in forgetTable.
void endKeeping(const void* application) {
    std::lock_guard<std::mutex> g(g_keepersMutex);
    const auto it = keepers().find(application);
    if (it == keepers().end()) return;
    for (LockTable* t : it->second) t->endUnitOfWork(application, true);
    keepers().erase(it);
}

// The count goes up so that a kept grant is not used for an agent bound to another table, or for a
// new agent at the same address.
void bindAgent(const void* agent, LockTable* table) {
    noteLockChange();
    std::lock_guard<std::mutex> g(g_agentsMutex);
    agents()[agent] = table;
}

// Needs bindAgent and keepHeldLocks first: without a table or an entry for the application it does
// nothing, and the agent's held locks stay its own.
void keepForApplication(const void* agent, const void* application) {
    LockTable* table = tableOf(agent);
    if (!table) return;
    std::lock_guard<std::mutex> g(g_keepersMutex);
    const auto it = keepers().find(application);
    if (it == keepers().end()) return;
    if (std::find(it->second.begin(), it->second.end(), table) == it->second.end()) it->second.push_back(table);
    table->setKeeper(agent, application);
}

// Does not release the agent's locks. kvtLockEndUnitOfWork does that, and it needs the binding
// still in place to find the table.
void unbindAgent(const void* agent) {
    noteLockChange();
    LockTable* table = nullptr;
    {
        std::lock_guard<std::mutex> g(g_agentsMutex);
        const auto it = agents().find(agent);
        if (it == agents().end()) return;
        table = it->second;
        agents().erase(it);
    }
    if (table) table->forgetAgent(agent);
}

// The pointer is used after the mutex is let go, so the table must outlive the calls made through
// it.
LockTable* tableOf(const void* agent) {
    std::lock_guard<std::mutex> g(g_agentsMutex);
    auto it = agents().find(agent);
    return it == agents().end() ? nullptr : it->second;
}

// Stays set until the next wait that is allowed to block, which clears it.
void injectDeadlock() { g_injectDeadlock.store(true); }

}  // namespace kvt::lock
