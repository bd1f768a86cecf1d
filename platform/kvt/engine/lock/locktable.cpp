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
    return seconds > INT32_MAX / 1000 ? INT32_MAX : seconds * 1000;
}

std::string nameText(const LockName& n) {
    char text[96];
    std::snprintf(text, sizeof text, "kind '%c' pool %u object %u row %u", n.kind, n.pool, n.object, n.row);
    return text;
}

}  // namespace

std::atomic<uint64_t>& lockChanges() {
    static std::atomic<uint64_t> count{0};
    return count;
}

namespace {
void noteLockChange() { lockChanges().fetch_add(1, std::memory_order_acq_rel); }
}  // namespace

LockTable::LockTable(std::string folder, int32_t lockTimeout) : folder_(std::move(folder)), lockTimeout_(lockTimeout) {}

LockTable::~LockTable() {
    noteLockChange();
    std::lock_guard<std::mutex> g(mutex_);
    for (auto& [name, file] : files_) {
        sqloNLCKUnlock(file.get());
        sqloNLCKTerm(file.get());
    }
}

LockName LockTable::nameOf(const SQLP_LOCK_REQUEST& r) {
    return {r.kind, r.poolId, r.kind == SQLP_KIND_POOL ? uint16_t(0) : r.objectId,
            r.kind == SQLP_KIND_ROW ? r.rowId : 0};
}

LockTable::Holder* LockTable::holderOf(Lock& lock, const void* agent) {
    for (Holder& h : lock.holders)
        if (h.agent == agent) return &h;
    return nullptr;
}

bool LockTable::grantable(const Lock& lock, const void* agent, uint32_t mode) const {
    for (const Holder& h : lock.holders)
        if (h.agent != agent && !compatible(h.mode, mode)) return false;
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
            } else {
                lock.holders.push_back({w->agent, w->mode, w->held});
                byAgent_[w->agent].push_back(name);
            }
        }
        w->granted = true;
        sqloPostIPCWaitPost(&w->area, 0);
        it = lock.waiters.erase(it);
    }
}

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
    if (!waiter.granted) {
        lock.waiters.remove(&waiter);
        grantWaiters(name, lock);  // those behind it may go now
    }
    sqloTermEDUWaitPost(&waiter.area);
    if (waiter.granted) return 0;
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

void LockTable::removeHolder(const LockName& name, Lock& lock, const void* agent) {
    noteLockChange();
    std::erase_if(lock.holders, [agent](const Holder& h) { return h.agent == agent; });
    auto it = byAgent_.find(agent);
    if (it == byAgent_.end()) return;
    std::erase(it->second, name);
    if (it->second.empty()) byAgent_.erase(it);
}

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
        } else {
            lock.holders.push_back({agent, target, hold});
            byAgent_[agent].push_back(name);
        }
    } else {
        Waiter w{agent, target, converting, false, hold};
        if (int rc = wait(guard, name, lock, w, seconds)) {
            forget(name);
            return rc;
        }
    }
    r.heldMode = target;
    if (!needsFile(name, target) || needsFile(name, before)) return 0;
    guard.unlock();
    const int rc = takeFile(name, seconds);
    guard.lock();
    if (rc == 0) return 0;
    // Another process holds the table: the grant is taken back.
    Lock& again = locks_[name];
    if (!converting) {
        removeHolder(name, again, agent);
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
    removeHolder(name, it->second, agent);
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
    return 0;
}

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
        removeHolder(name, it->second, agent);
    } else {
        h->mode = r.mode;
        h->held = r.duration == SQLP_DURATION_HELD && (r.attributes & SQLP_ATTR_HOLD);
    }
    if (needsFile(name, before) && !needsFile(name, r.mode)) giveFile(name);
    grantWaiters(name, it->second);
    r.heldMode = r.mode;
    forget(name);
    return 0;
}

void LockTable::endUnitOfWork(const void* agent, bool all) {
    noteLockChange();
    std::lock_guard<std::mutex> guard(mutex_);
    auto mine = byAgent_.find(agent);
    if (mine == byAgent_.end()) return;
    // The agent's list goes whole (one erase per lock from it would make a
    // unit's end quadratic in its locks); the held ones come back into it.
    std::vector<LockName> names = std::move(mine->second);
    byAgent_.erase(mine);
    std::vector<LockName> kept;
    for (const LockName& name : names) {
        auto it = locks_.find(name);
        if (it == locks_.end()) continue;
        Holder* h = holderOf(it->second, agent);
        if (!h) continue;
        if (h->held && !all) {
            kept.push_back(name);
            continue;
        }
        const uint32_t before = h->mode;
        std::erase_if(it->second.holders, [agent](const Holder& x) { return x.agent == agent; });
        if (needsFile(name, before)) giveFile(name);
        grantWaiters(name, it->second);
        forget(name);
    }
    if (!kept.empty()) byAgent_[agent] = std::move(kept);
}

std::string LockTable::describe() const {
    std::string text;
    for (const auto& [name, lock] : locks_) {
        for (const Holder& h : lock.holders)
            text += "  agent " + std::to_string(reinterpret_cast<uintptr_t>(h.agent)) + " holds " + modeName(h.mode) +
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

}  // namespace

void bindAgent(const void* agent, LockTable* table) {
    noteLockChange();
    std::lock_guard<std::mutex> g(g_agentsMutex);
    agents()[agent] = table;
}

void unbindAgent(const void* agent) {
    noteLockChange();
    std::lock_guard<std::mutex> g(g_agentsMutex);
    agents().erase(agent);
}

LockTable* tableOf(const void* agent) {
    std::lock_guard<std::mutex> g(g_agentsMutex);
    auto it = agents().find(agent);
    return it == agents().end() ? nullptr : it->second;
}

void injectDeadlock() { g_injectDeadlock.store(true); }

}  // namespace kvt::lock
